velmora_add_test(tst_WebAddress SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_WebAddress.cpp LABELS gui)
