# The running client maps no OpenGL library (X11 only: Qt for Windows is
# built without OpenGL).
if(NOT WIN32)
    velmora_add_test(tst_NoOpenGl SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_NoOpenGl.cpp LABELS gui)
    add_dependencies(tst_NoOpenGl velmora-demo)
    target_compile_definitions(tst_NoOpenGl PRIVATE VELMORA_DEMO_PROGRAM="$<TARGET_FILE:velmora-demo>")
    set_tests_properties(tst_NoOpenGl PROPERTIES SKIP_RETURN_CODE 77)
endif()
