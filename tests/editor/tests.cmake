# The editor: construction and layout, wiring to the processor, scaling.
trelvane_add_plugin_test(trelvane-editor-tests
    ${CMAKE_CURRENT_LIST_DIR}/EditorLayoutTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorWiringTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorScalingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorSharpnessTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorReferenceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorMapTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorTextTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorGestureTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorHabitsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorUndoPresetTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorValueLabelTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorAnalyserTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowScaleLimitTest.cpp)
# The analyser's frame-rate case opens a real window (X11 for its error handler).
find_package(X11 REQUIRED)
target_link_libraries(trelvane-editor-tests PRIVATE X11::X11)
target_compile_definitions(trelvane-editor-tests PRIVATE
    TRELVANE_EDITOR_REFERENCE="${CMAKE_CURRENT_LIST_DIR}/reference/closed-window.png")

# The built VST3 bundle in a real window: a small host loads it, opens its
# editor under a private X server and is driven with real mouse and keys.
if(TARGET trelvane-vst3host)
    find_package(Python3 COMPONENTS Interpreter)
    set(trelvane_window_python /usr/bin/python3)
    if(NOT EXISTS ${trelvane_window_python})
        set(trelvane_window_python ${Python3_EXECUTABLE})
    endif()
    add_test(NAME trelvane-editor-window
        COMMAND ${trelvane_window_python} ${CMAKE_CURRENT_LIST_DIR}/window_test.py
            --host $<TARGET_FILE:trelvane-vst3host>
            --plugin $<TARGET_FILE_DIR:Trelvane_VST3>/../..
            --out ${CMAKE_BINARY_DIR}/editor-screenshots)
    set_tests_properties(trelvane-editor-window PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
endif()

# The map's stereo analyser in a real window while the test host plays a
# file through the plug-in: the picture, the frame rate and CPU use, and the
# map's two modifier gestures.
if(TARGET trelvane-vst3host)
    add_test(NAME trelvane-analyser-window
        COMMAND ${trelvane_window_python} ${CMAKE_CURRENT_LIST_DIR}/analyser_window_test.py
            --host $<TARGET_FILE:trelvane-vst3host>
            --plugin $<TARGET_FILE_DIR:Trelvane_VST3>/../..
            --out ${CMAKE_BINARY_DIR}/analyser-screenshots)
    set_tests_properties(trelvane-analyser-window PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE)
endif()
