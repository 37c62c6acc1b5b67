# A later start of the client while it runs: the real velmora-demo program
# against a client in the test's own process, in a network namespace.
if(TARGET velmora_devservice_lib)
    add_executable(tst_ClientInstance ${CMAKE_CURRENT_LIST_DIR}/tst_ClientInstance.cpp)
    target_link_libraries(tst_ClientInstance PRIVATE velmora_testsupport velmora_core velmora_config_demo Qt5::Test)
    velmora_warnings(tst_ClientInstance)
    target_compile_definitions(tst_ClientInstance PRIVATE VELMORA_CLIENT_PATH="$<TARGET_FILE:velmora-demo>")
    add_dependencies(tst_ClientInstance velmora-demo)
    add_test(NAME e2e_laterStartShowsTheClient
        COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/in-netns.sh
            sh ${VELMORA_TEST_RUNNER} $<TARGET_FILE:tst_ClientInstance>)
    set_tests_properties(e2e_laterStartShowsTheClient PROPERTIES
        LABELS e2e TIMEOUT 120 SKIP_RETURN_CODE 77 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
