velmora_add_test(tst_ProtocolLines SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ProtocolLines.cpp LABELS unit)
velmora_add_test(tst_ProtocolConfig SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ProtocolConfig.cpp LABELS unit)
velmora_add_test(tst_DriverReason SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_DriverReason.cpp LABELS unit)

# Runs sessions against the fake OpenVPN program, placed where the client
# looks for OpenVPN; its own folder keeps that program apart from other tests'.
add_executable(tst_Protocol ${CMAKE_CURRENT_LIST_DIR}/tst_Protocol.cpp)
target_link_libraries(tst_Protocol PRIVATE velmora_testsupport velmora_core velmora_config_demo Qt5::Test)
velmora_warnings(tst_Protocol)
set_target_properties(tst_Protocol PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tunnel)
add_dependencies(tst_Protocol velmora_fake_openvpn)
velmora_openvpn_beside(tst_Protocol $<TARGET_FILE:velmora_fake_openvpn>)
if(WIN32)
    # Started directly, so Wine runs it; the Windows stage gives the whole
    # run a network namespace of its own where it can. No other Windows test
    # uses the fixed management port.
    add_test(NAME tst_Protocol COMMAND tst_Protocol)
else()
    # It runs in a network namespace of its own, so the fixed management port
    # never meets anything else on the machine (skipped where none can be made).
    add_test(NAME tst_Protocol
        COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/in-netns.sh sh ${VELMORA_TEST_RUNNER} $<TARGET_FILE:tst_Protocol>)
    set_tests_properties(tst_Protocol PROPERTIES SKIP_RETURN_CODE 77)
endif()
set_tests_properties(tst_Protocol PROPERTIES
    LABELS unit
    TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

velmora_add_test(tst_ProtocolWindow SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ProtocolWindow.cpp LABELS gui)
