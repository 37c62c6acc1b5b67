if(TARGET velmora_devservice_lib AND TARGET velmora_testsupport)
    add_executable(signin_table ${CMAKE_CURRENT_LIST_DIR}/signin_table.cpp)
    target_link_libraries(signin_table PRIVATE velmora_testsupport velmora_devservice_lib velmora_core
                                               velmora_config_demo Qt5::Test)
    velmora_warnings(signin_table)
endif()
