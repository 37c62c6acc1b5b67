# The translations against the sources, and the windows in a made-up
# language. Both run this machine's lupdate and lrelease.
if(WIN32)
    velmora_left_out_on_windows(tst_Translations "runs the Linux lupdate over the sources; the same files are checked on Linux")
    velmora_left_out_on_windows(tst_PseudoLanguage "runs the Linux lupdate and lrelease at test time")
else()
    velmora_add_test(tst_Translations SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_Translations.cpp
        ${CMAKE_CURRENT_LIST_DIR}/TsFile.cpp LABELS unit)
    velmora_add_test(tst_PseudoLanguage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_PseudoLanguage.cpp
        ${CMAKE_CURRENT_LIST_DIR}/TsFile.cpp LABELS gui TIMEOUT 300)
    foreach(t tst_Translations tst_PseudoLanguage)
        target_compile_definitions(${t} PRIVATE
            VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
            VELMORA_LUPDATE="${VELMORA_LUPDATE}"
            VELMORA_LRELEASE="${VELMORA_LRELEASE_PROGRAM}")
    endforeach()
endif()
