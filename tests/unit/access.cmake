velmora_add_test(tst_WindowAccessibility SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_WindowAccessibility.cpp LABELS gui)
velmora_add_test(tst_LabelFit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_LabelFit.cpp LABELS gui ENVIRONMENT QT_SCALE_FACTOR=2)

if(WIN32)
    velmora_left_out_on_windows(openvpn_access "the Linux package's group and network capability on its OpenVPN copy")
else()
    # What the client tells an account about the OpenVPN program beside it.
    add_executable(velmora_openvpn_access_probe ${CMAKE_CURRENT_LIST_DIR}/access-probe/OpenVpnAccessProbe.cpp)
    target_link_libraries(velmora_openvpn_access_probe PRIVATE velmora_core)
    velmora_warnings(velmora_openvpn_access_probe)
    add_test(NAME openvpn_access
        COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/openvpn-access.sh $<TARGET_FILE:velmora_openvpn_access_probe>
            ${PROJECT_SOURCE_DIR}/packaging/velmora-openvpn-setup)
    set_tests_properties(openvpn_access PROPERTIES LABELS unit TIMEOUT 60 SKIP_RETURN_CODE 77)
endif()
velmora_add_test(tst_WindowKeyboard SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_WindowKeyboard.cpp LABELS gui)
