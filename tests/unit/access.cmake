velmora_add_test(tst_WindowAccessibility SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_WindowAccessibility.cpp LABELS gui)
velmora_add_test(tst_LabelFit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_LabelFit.cpp LABELS gui ENVIRONMENT QT_SCALE_FACTOR=2)
