# The kill switch's rule set and what the client reads of a session for it
# and for the VPN's DNS servers: pure code, on every platform.
velmora_add_test(tst_GuardRules SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_GuardRules.cpp LABELS unit)
velmora_add_test(tst_SessionFacts SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_SessionFacts.cpp LABELS unit)
velmora_add_test(tst_WfpFilters SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_WfpFilters.cpp LABELS unit)

if(WIN32)
    # The filtering engine itself; under Wine, which has none, the road
    # where every change reports failure.
    velmora_add_test(tst_NetGuardWin SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_NetGuardWin.cpp LABELS unit)
    velmora_left_out_on_windows(netguard_access "the Linux package's privileged helper, its group and nftables")
else()
    # The privileged helper as the package installs it, used by a member,
    # a hostile member, another account and root.
    add_test(NAME netguard_access
        COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/netguard-access.sh $<TARGET_FILE:velmora-netguard>)
    set_tests_properties(netguard_access PROPERTIES LABELS unit TIMEOUT 60 SKIP_RETURN_CODE 77)
endif()
