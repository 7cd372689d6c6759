list(APPEND TRELVANE_PLUGIN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TrelvaneAudioProcessorEditor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PresetNamePrompt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StereoMapPanel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EmbeddedWindowSizeHints.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StereoAnalyserLayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowScaleLimit.cpp)
