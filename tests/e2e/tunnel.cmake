# The tunnel driver with the real OpenVPN program, client and server, in a
# VPN testbed of network namespaces made for the run (skipped with the
# reason where namespaces or the tun device cannot be had).
if(VELMORA_SYSTEM_OPENVPN AND TARGET velmora_devservice_lib)
    velmora_add_openvpn_test(tst_ProtocolVpn ${CMAKE_CURRENT_LIST_DIR}/tst_ProtocolVpn.cpp)
    # A library whose loading leaves a marker file: what a served "plugin"
    # line would make OpenVPN run.
    add_library(velmora_marker_plugin MODULE ${CMAKE_CURRENT_LIST_DIR}/MarkerPlugin.cpp)
    velmora_warnings(velmora_marker_plugin)
    add_dependencies(tst_ProtocolVpn velmora_marker_plugin)
    target_compile_definitions(tst_ProtocolVpn PRIVATE
        VELMORA_MARKER_PLUGIN="$<TARGET_FILE:velmora_marker_plugin>")
    add_test(NAME tst_ProtocolVpn
        COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/in-vpn-testbed.sh
            ${VELMORA_DEV_CERT_DIR} ${PROJECT_SOURCE_DIR}/tests/support/vpn-users.txt
            sh ${VELMORA_TEST_RUNNER} $<TARGET_FILE:tst_ProtocolVpn>)
    set_tests_properties(tst_ProtocolVpn PROPERTIES
        LABELS e2e
        TIMEOUT 300
        SKIP_RETURN_CODE 77
        RESOURCE_LOCK openvpn_management
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()

# What leaves the client outside the tunnel with the kill switch and the
# VPN's DNS servers, in the home-network testbed.
if(VELMORA_SYSTEM_OPENVPN AND TARGET velmora_devservice_lib)
    velmora_add_openvpn_test(tst_LeakVpn ${CMAKE_CURRENT_LIST_DIR}/tst_LeakVpn.cpp)
    velmora_netguard_beside(tst_LeakVpn)
    add_test(NAME tst_LeakVpn
        COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/in-vpn-testbed.sh --home
            ${VELMORA_DEV_CERT_DIR} ${PROJECT_SOURCE_DIR}/tests/support/vpn-users.txt
            sh ${VELMORA_TEST_RUNNER} $<TARGET_FILE:tst_LeakVpn>)
    set_tests_properties(tst_LeakVpn PROPERTIES
        LABELS e2e
        TIMEOUT 400
        SKIP_RETURN_CODE 77
        RESOURCE_LOCK openvpn_management
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
