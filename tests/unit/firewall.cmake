# The kill switch's rule set and what the client reads of a session for it
# and for the VPN's DNS servers: pure code, on every platform.
velmora_add_test(tst_GuardRules SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_GuardRules.cpp LABELS unit)
velmora_add_test(tst_SessionFacts SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_SessionFacts.cpp LABELS unit)
