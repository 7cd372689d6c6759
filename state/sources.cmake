# What the plug-in remembers: the parameter table and store, the programs, the
# saved block, the strict number and UTF-8 readers, and the editor's memory that
# needs no window: edit history, A/B comparison, preset files.
list(APPEND TRELVANE_PLUGIN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ABComparison.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditHistory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FactoryPresets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParameterStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParameterTable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParameterText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PresetFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PresetFolder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgramBank.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgramSlot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StateBlock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StrictNumber.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WellFormedUtf8.cpp)
