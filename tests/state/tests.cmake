# Tests of the state layer on its own. They run in the processor's test
# binaries (tests/plugin/tests.cmake), so the sanitizer builds cover them too.
set(TRELVANE_STATE_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/EditHistoryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PresetFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgramBankTest.cpp)
