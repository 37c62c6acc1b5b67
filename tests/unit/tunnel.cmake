velmora_add_test(tst_ProtocolLines SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ProtocolLines.cpp LABELS unit)
velmora_add_test(tst_ProtocolConfig SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ProtocolConfig.cpp LABELS unit)

if(WIN32)
    velmora_left_out_on_windows(tst_Protocol
        "not ported yet: it checks the Linux road of the tunnel driver (POSIX kill(), file modes, SIGTERM, TMPDIR session folders) and runs through in-netns.sh")
else()
    # Runs sessions against the fake OpenVPN program, placed where the client
    # looks for OpenVPN; its own folder keeps that link apart from other tests'.
    # It runs in a network namespace of its own, so the fixed management port
    # never meets anything else on the machine (skipped where none can be made).
    add_executable(tst_Protocol ${CMAKE_CURRENT_LIST_DIR}/tst_Protocol.cpp)
    target_link_libraries(tst_Protocol PRIVATE velmora_testsupport velmora_core velmora_config_demo Qt5::Test)
    velmora_warnings(tst_Protocol)
    set_target_properties(tst_Protocol PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tunnel)
    add_dependencies(tst_Protocol velmora_fake_openvpn)
    velmora_openvpn_beside(tst_Protocol $<TARGET_FILE:velmora_fake_openvpn>)
    add_test(NAME tst_Protocol
        COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/in-netns.sh sh ${VELMORA_TEST_RUNNER} $<TARGET_FILE:tst_Protocol>)
    set_tests_properties(tst_Protocol PROPERTIES
        LABELS unit
        TIMEOUT 300
        SKIP_RETURN_CODE 77
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()

velmora_add_test(tst_ProtocolWindow SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ProtocolWindow.cpp LABELS gui)
