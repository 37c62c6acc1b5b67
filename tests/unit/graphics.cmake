# The running client maps no OpenGL driver (X11 only: Qt for Windows is
# built without OpenGL). In a network namespace of its own: the test takes
# the development service's fixed port on loopback.
if(NOT WIN32)
    add_executable(tst_NoOpenGl ${CMAKE_CURRENT_LIST_DIR}/tst_NoOpenGl.cpp)
    target_link_libraries(tst_NoOpenGl PRIVATE Qt5::Network Qt5::Test)
    velmora_warnings(tst_NoOpenGl)
    add_dependencies(tst_NoOpenGl velmora-demo)
    target_compile_definitions(tst_NoOpenGl PRIVATE VELMORA_DEMO_PROGRAM="$<TARGET_FILE:velmora-demo>")
    add_test(NAME tst_NoOpenGl
        COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/in-netns.sh sh ${VELMORA_TEST_RUNNER}
            $<TARGET_FILE:tst_NoOpenGl>)
    set_tests_properties(tst_NoOpenGl PROPERTIES
        LABELS gui TIMEOUT 120 SKIP_RETURN_CODE 77 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
