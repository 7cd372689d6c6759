# Trelvane in a real DAW: headless Ardour 7 on its own "None (Dummy)" audio
# backend (no audio server), once per plug-in format. A session is created with the plug-in on a stereo track,
# saved and reopened in a second Ardour process; the values must come back
# and the audio must match trelvane-render. Where Ardour is not installed the
# tests report themselves skipped (scripts/install-deps.sh installs it).
set(trelvane_ardour_python /usr/bin/python3)
if(NOT EXISTS ${trelvane_ardour_python})
    find_package(Python3 COMPONENTS Interpreter)
    set(trelvane_ardour_python ${Python3_EXECUTABLE})
endif()

set(trelvane_ardour_bundle_VST3 $<TARGET_FILE_DIR:Trelvane_VST3>/../..)
set(trelvane_ardour_bundle_LV2 $<TARGET_FILE_DIR:Trelvane_LV2>)

foreach(format VST3 LV2)
    string(TOLOWER ${format} name)
    add_test(NAME trelvane-ardour-${name}
        COMMAND ${trelvane_ardour_python} ${CMAKE_CURRENT_LIST_DIR}/run-ardour-test.py ${format}
            ${trelvane_ardour_bundle_${format}}
            $<TARGET_FILE:trelvane-render>
            ${CMAKE_BINARY_DIR}/ardour-test)
    set_tests_properties(trelvane-ardour-${name} PROPERTIES
        SKIP_RETURN_CODE 77
        TIMEOUT 600
        # The dummy backend runs its cycles in real time: the test must not
        # share the machine with the sanitizer suites.
        RUN_SERIAL TRUE)
endforeach()
