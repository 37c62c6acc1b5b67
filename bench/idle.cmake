# The client under bench/idle.sh: velmora-demo's own main() with a control
# thread beside it (idle_host.cpp).
if(NOT WIN32)
    add_library(velmora_idle_main OBJECT ${PROJECT_SOURCE_DIR}/src/core/main.cpp)
    target_compile_definitions(velmora_idle_main PRIVATE main=velmoraClientMain)
    target_include_directories(velmora_idle_main PRIVATE $<TARGET_PROPERTY:velmora_core,INTERFACE_INCLUDE_DIRECTORIES>)
    target_link_libraries(velmora_idle_main PRIVATE Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Network Qt5::Charts)

    add_executable(velmora-idle-host ${CMAKE_CURRENT_LIST_DIR}/idle_host.cpp $<TARGET_OBJECTS:velmora_idle_main>)
    target_link_libraries(velmora-idle-host PRIVATE velmora_core velmora_config_demo)
    velmora_warnings(velmora-idle-host)
    if(VELMORA_SYSTEM_OPENVPN)
        velmora_openvpn_beside(velmora-idle-host ${VELMORA_SYSTEM_OPENVPN})
    endif()
endif()
