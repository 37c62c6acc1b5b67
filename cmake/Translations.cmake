# The client's translations: translations/velmora_<language>.ts compiled by
# lrelease into .qm files and built into the program as resources under
# ":/translations". scripts/update-translations.sh refreshes the .ts files
# from the sources.

find_package(Qt5 QUIET COMPONENTS LinguistTools)
if(TARGET Qt5::lrelease)
    set(VELMORA_LRELEASE Qt5::lrelease)
else()
    # A cross build uses this machine's lrelease; .qm files are the same
    # on every platform.
    find_program(VELMORA_LRELEASE NAMES lrelease lrelease-qt5
        PATHS /usr/lib/qt5/bin /usr/lib/x86_64-linux-gnu/qt5/bin REQUIRED)
endif()

file(GLOB VELMORA_TS_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/translations/velmora_*.ts)
set(_qmDir ${CMAKE_BINARY_DIR}/translations)
set(VELMORA_QM_FILES "")
set(_qrcEntries "")
foreach(_ts ${VELMORA_TS_FILES})
    get_filename_component(_base ${_ts} NAME_WE)
    set(_qm ${_qmDir}/${_base}.qm)
    add_custom_command(OUTPUT ${_qm}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_qmDir}
        COMMAND ${VELMORA_LRELEASE} -silent ${_ts} -qm ${_qm}
        DEPENDS ${_ts}
        COMMENT "Compiling ${_base}.ts"
        VERBATIM)
    list(APPEND VELMORA_QM_FILES ${_qm})
    string(APPEND _qrcEntries "        <file>${_base}.qm</file>\n")
endforeach()

set(_qrc ${_qmDir}/translations.qrc)
file(MAKE_DIRECTORY ${_qmDir})
file(WRITE ${_qrc}.in "<RCC>\n    <qresource prefix=\"/translations\">\n${_qrcEntries}    </qresource>\n</RCC>\n")
configure_file(${_qrc}.in ${_qrc} COPYONLY)

set(_qrcCpp ${_qmDir}/qrc_translations.cpp)
add_custom_command(OUTPUT ${_qrcCpp}
    COMMAND Qt5::rcc --name velmora_translations --output ${_qrcCpp} ${_qrc}
    DEPENDS ${_qrc} ${VELMORA_QM_FILES}
    WORKING_DIRECTORY ${_qmDir}
    VERBATIM)
set_source_files_properties(${_qrcCpp} PROPERTIES SKIP_AUTOGEN ON GENERATED ON)
# Linked like the other resources: its object registers the files itself.
add_library(velmora_translations OBJECT ${_qrcCpp})
set_target_properties(velmora_translations PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_link_libraries(velmora_translations PRIVATE Qt5::Core)
target_sources(velmora_core INTERFACE $<TARGET_OBJECTS:velmora_translations>)

# Qt's own texts (standard buttons, context menus) for the same languages.
set(VELMORA_QT_QM_FILES "")
foreach(_ts ${VELMORA_TS_FILES})
    get_filename_component(_base ${_ts} NAME_WE)
    string(REPLACE "velmora_" "" _language ${_base})
    find_file(_qtQm_${_language} qtbase_${_language}.qm
        PATHS /usr/share/qt5/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(_qtQm_${_language})
        list(APPEND VELMORA_QT_QM_FILES ${_qtQm_${_language}})
    else()
        message(WARNING "qtbase_${_language}.qm not found (Debian: qttranslations5-l10n)")
    endif()
endforeach()
set_property(GLOBAL PROPERTY VELMORA_QT_QM_FILES ${VELMORA_QT_QM_FILES})

# lupdate for the tests that compare the .ts files with the sources.
if(TARGET Qt5::lupdate)
    get_target_property(VELMORA_LUPDATE Qt5::lupdate IMPORTED_LOCATION)
else()
    find_program(VELMORA_LUPDATE NAMES lupdate lupdate-qt5 PATHS /usr/lib/qt5/bin /usr/lib/x86_64-linux-gnu/qt5/bin)
endif()
if(TARGET Qt5::lrelease)
    get_target_property(VELMORA_LRELEASE_PROGRAM Qt5::lrelease IMPORTED_LOCATION)
else()
    set(VELMORA_LRELEASE_PROGRAM ${VELMORA_LRELEASE})
endif()
# The tests' folder reads them.
set(VELMORA_LUPDATE ${VELMORA_LUPDATE} CACHE INTERNAL "")
set(VELMORA_LRELEASE_PROGRAM ${VELMORA_LRELEASE_PROGRAM} CACHE INTERNAL "")
