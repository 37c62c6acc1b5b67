# The Windows tunnel driver with the real Windows OpenVPN program under
# Wine, against the real OpenVPN server of a VPN testbed of Linux network
# namespaces. Labelled "testbed": scripts/windows.sh runs it in a step of
# its own, outside the loopback-only namespace of the other Windows tests.
set(_openvpnDir ${VELMORA_WIN_ROOT}/openvpn)
if(EXISTS ${_openvpnDir}/openvpn.exe)
    add_executable(tst_ProtocolWine ${CMAKE_CURRENT_LIST_DIR}/tst_ProtocolWine.cpp)
    target_link_libraries(tst_ProtocolWine PRIVATE velmora_gui_startup velmora_testsupport velmora_core
        velmora_config_demo Qt5::Test)
    velmora_warnings(tst_ProtocolWine)
    set_target_properties(tst_ProtocolWine PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/wine)
    # The packaged OpenVPN folder (the program and its DLLs), as the
    # installed client has it beside itself.
    add_custom_command(TARGET tst_ProtocolWine POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${_openvpnDir} $<TARGET_FILE_DIR:tst_ProtocolWine>/openvpn)
    add_test(NAME tst_ProtocolWine
        COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/in-vpn-testbed.sh
            ${VELMORA_DEV_CERT_DIR} ${PROJECT_SOURCE_DIR}/tests/support/vpn-users.txt
            sh ${PROJECT_SOURCE_DIR}/tests/support/wine-session.sh
            ${PROJECT_SOURCE_DIR}/packaging/windows/velmora-wine.sh ${VELMORA_WIN_ROOT}
            $<TARGET_FILE:tst_ProtocolWine>)
    set_tests_properties(tst_ProtocolWine PROPERTIES
        LABELS testbed
        TIMEOUT 300
        SKIP_RETURN_CODE 77
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
else()
    velmora_left_out_on_windows(tst_ProtocolWine "no Windows OpenVPN in ${_openvpnDir}")
endif()
