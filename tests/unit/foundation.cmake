velmora_add_test(tst_RunGuard SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_RunGuard.cpp LABELS unit RESOURCE_LOCK velmora_instance)
target_compile_definitions(tst_RunGuard PRIVATE VELMORA_CLIENT_PATH="$<TARGET_FILE:velmora-demo>")
add_dependencies(tst_RunGuard velmora-demo)
velmora_add_test(tst_SettingsStore SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_SettingsStore.cpp LABELS unit)
velmora_add_test(tst_UpdateCheck SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_UpdateCheck.cpp LABELS unit)

# The instance tests start this small program around RunGuard as several users.
add_executable(runguard_probe ${CMAKE_CURRENT_LIST_DIR}/runguard_probe.cpp)
target_link_libraries(runguard_probe PRIVATE velmora_core velmora_config_demo)
velmora_warnings(runguard_probe)
target_compile_definitions(tst_RunGuard PRIVATE VELMORA_PROBE_PATH="$<TARGET_FILE:runguard_probe>")
add_dependencies(tst_RunGuard runguard_probe)
