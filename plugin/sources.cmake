# The processor the hosts call: joins the signal path and the state.
list(APPEND TRELVANE_PLUGIN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DeferredChangeMessages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostParameter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TrelvaneAudioProcessor.cpp)
