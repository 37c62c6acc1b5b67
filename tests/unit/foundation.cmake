velmora_add_test(tst_SettingsStore SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_SettingsStore.cpp LABELS unit)
velmora_add_test(tst_UpdateCheck SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_UpdateCheck.cpp LABELS unit)
# The remembered password against a real keychain: a GNOME keyring in a
# private session on Linux, Wine's Credential Manager on Windows.
velmora_add_test(tst_PasswordKeychain SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_PasswordKeychain.cpp LABELS unit
    WRAPPER ${PROJECT_SOURCE_DIR}/tests/support/with-keyring.sh)
velmora_add_test(tst_TrayText SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_TrayText.cpp LABELS unit)

if(WIN32)
    velmora_left_out_on_windows(tst_RunGuard
        "starts the client as several users with POSIX user ids and runtime folders; tst_WindowsEnding covers the Windows ways of ending")
    # The Windows ways of asking the client to end, and the next start.
    velmora_add_test(tst_WindowsEnding SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_WindowsEnding.cpp LABELS unit
        RESOURCE_LOCK velmora_instance)
    target_compile_definitions(tst_WindowsEnding PRIVATE VELMORA_CLIENT_PATH="$<TARGET_FILE:velmora-demo>")
    add_dependencies(tst_WindowsEnding velmora-demo)
else()
    velmora_add_test(tst_RunGuard SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_RunGuard.cpp LABELS unit RESOURCE_LOCK velmora_instance)
    target_compile_definitions(tst_RunGuard PRIVATE VELMORA_CLIENT_PATH="$<TARGET_FILE:velmora-demo>")
    add_dependencies(tst_RunGuard velmora-demo)
    # The instance tests start this small program around RunGuard as several users.
    add_executable(runguard_probe ${CMAKE_CURRENT_LIST_DIR}/runguard_probe.cpp)
    target_link_libraries(runguard_probe PRIVATE velmora_core velmora_config_demo)
    velmora_warnings(runguard_probe)
    target_compile_definitions(tst_RunGuard PRIVATE VELMORA_PROBE_PATH="$<TARGET_FILE:runguard_probe>")
    add_dependencies(tst_RunGuard runguard_probe)
endif()
# Windows' heap gives free pages back by itself.
if(NOT WIN32)
    velmora_add_test(tst_FreeMemory SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_FreeMemory.cpp LABELS unit)
endif()
