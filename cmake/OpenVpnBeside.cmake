# velmora_openvpn_beside(TARGET PROGRAM): puts openvpn/openvpn beside the
# executable TARGET as a link to PROGRAM, where the client looks for it. A
# Windows build gets a copy named openvpn.exe instead.
function(velmora_openvpn_beside target program)
    if(WIN32)
        # A copy goes stale, unlike a link: it is remade whenever the
        # program changes, not only when the target is linked again.
        get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
        if(NOT dir)
            set(dir ${CMAKE_CURRENT_BINARY_DIR})
        endif()
        set(copy ${dir}/openvpn/openvpn.exe)
        add_custom_command(OUTPUT ${copy}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/openvpn
            COMMAND ${CMAKE_COMMAND} -E copy ${program} ${copy}
            DEPENDS ${program})
        add_custom_target(${target}_openvpn DEPENDS ${copy})
        add_dependencies(${target} ${target}_openvpn)
    else()
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/openvpn
            COMMAND ${CMAKE_COMMAND} -E create_symlink ${program} $<TARGET_FILE_DIR:${target}>/openvpn/openvpn)
    endif()
endfunction()

# velmora_netguard_beside(TARGET): a link to the kill switch's helper beside
# TARGET, where the client looks for it (Linux).
function(velmora_netguard_beside target)
    if(NOT WIN32)
        add_dependencies(${target} velmora-netguard)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:velmora-netguard>
                $<TARGET_FILE_DIR:${target}>/velmora-netguard)
    endif()
endfunction()
