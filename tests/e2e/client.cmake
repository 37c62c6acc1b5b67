# The whole client end to end: one process per scenario. Scenarios with a
# VPN session run in the VPN testbed (real OpenVPN client and server); the
# others in a network namespace of their own.
if(VELMORA_SYSTEM_OPENVPN AND TARGET velmora_devservice_lib)
    velmora_add_openvpn_test(tst_Client ${CMAKE_CURRENT_LIST_DIR}/tst_Client.cpp)
    add_dependencies(tst_Client velmora_marker_plugin)
    target_compile_definitions(tst_Client PRIVATE VELMORA_MARKER_PLUGIN="$<TARGET_FILE:velmora_marker_plugin>")

    set(plainScenarios startupEqualVersion startupUpdateOffered startupFailure wrongPasswordRefillsFromSettings
        rememberOnThenOff accessWithoutConnection serversLoaded trayOnCloseKeepsRunning trayActionsConnectedOnce
        startupWindowEscapeEnds startupNeverAnswers closeWhileSigningIn mainWindowEscapeEnds noServerNothingStarts
        connectRefusedConfiguration startupServiceLate)
    foreach(scenario ${plainScenarios})
        add_test(NAME e2e_${scenario}
            COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/in-netns.sh
                sh ${VELMORA_TEST_RUNNER} $<TARGET_FILE:tst_Client> ${scenario})
        set_tests_properties(e2e_${scenario} PROPERTIES
            LABELS e2e TIMEOUT 120 SKIP_RETURN_CODE 77 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endforeach()

    set(vpnScenarios connectTrafficDisconnect connectToStoppedServer trayOffCloseEndsAndReleases exitWhileConnected
        serverStoppedWhileConnected)
    set(usersFile_default ${PROJECT_SOURCE_DIR}/tests/support/vpn-users.txt)
    foreach(scenario ${vpnScenarios} connectRefusedByVpnServer)
        set(users ${usersFile_default})
        if(scenario STREQUAL "connectRefusedByVpnServer")
            set(users ${CMAKE_CURRENT_LIST_DIR}/vpn-users-refusing.txt)
        endif()
        add_test(NAME e2e_${scenario}
            COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/in-vpn-testbed.sh ${VELMORA_DEV_CERT_DIR} ${users}
                sh ${VELMORA_TEST_RUNNER} $<TARGET_FILE:tst_Client> ${scenario})
        set_tests_properties(e2e_${scenario} PROPERTIES
            LABELS e2e TIMEOUT 180 SKIP_RETURN_CODE 77 RESOURCE_LOCK vpn_testbed
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endforeach()
endif()

# The same client as an unprivileged account with the package's private
# OpenVPN copy: a member of its group connects, anyone else is refused, and
# a member's client killed while connected leaves no OpenVPN behind.
if(VELMORA_SYSTEM_OPENVPN AND TARGET velmora-devservice)
    add_executable(tst_GroupConnect ${CMAKE_CURRENT_LIST_DIR}/tst_GroupConnect.cpp)
    target_link_libraries(tst_GroupConnect PRIVATE velmora_gui_startup velmora_testsupport velmora_core
                                                   velmora_config_demo Qt5::Test)
    velmora_warnings(tst_GroupConnect)
    foreach(mode member outsider killed)
        add_test(NAME e2e_groupConnect_${mode}
            COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/in-vpn-testbed.sh ${VELMORA_DEV_CERT_DIR}
                ${PROJECT_SOURCE_DIR}/tests/support/vpn-users.txt
                sh ${CMAKE_CURRENT_LIST_DIR}/as-vpn-user.sh ${mode} $<TARGET_FILE:tst_GroupConnect>
                $<TARGET_FILE:velmora-devservice> ${PROJECT_SOURCE_DIR}/packaging/velmora-openvpn-setup)
        set_tests_properties(e2e_groupConnect_${mode} PROPERTIES
            LABELS e2e TIMEOUT 180 SKIP_RETURN_CODE 77 RESOURCE_LOCK vpn_testbed
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endforeach()
endif()

# The client with the keyboard alone, connected through the VPN testbed.
if(VELMORA_SYSTEM_OPENVPN AND TARGET velmora_devservice_lib)
    velmora_add_openvpn_test(tst_KeyboardClient ${CMAKE_CURRENT_LIST_DIR}/tst_KeyboardClient.cpp)
    add_test(NAME e2e_keyboardOnly
        COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/in-vpn-testbed.sh ${VELMORA_DEV_CERT_DIR}
            ${PROJECT_SOURCE_DIR}/tests/support/vpn-users.txt
            sh ${VELMORA_TEST_RUNNER} $<TARGET_FILE:tst_KeyboardClient>)
    set_tests_properties(e2e_keyboardOnly PROPERTIES
        LABELS e2e TIMEOUT 180 SKIP_RETURN_CODE 77 RESOURCE_LOCK vpn_testbed
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
