# What the plug-in remembers: the parameter table and store, the programs, the
# saved block and the strict number reader.
list(APPEND TRELVANE_PLUGIN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ParameterStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParameterTable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParameterText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgramBank.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgramSlot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StateBlock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StrictNumber.cpp)
