# Trelvane for Windows x64: cross-built with mingw-w64 in a nested build
# (scripts/build-windows.sh, into build/windows) and run under Wine. Each test
# reports itself skipped where the cross compiler, Wine or the checkers
# beside the project (../shared/tools/win64) are missing.
set(windows_build ${CMAKE_BINARY_DIR}/windows)
set(windows_scripts ${CMAKE_CURRENT_LIST_DIR})

# The Linux side of the DSP comparison: the same program as the Windows one.
add_executable(trelvane-dsp-fingerprint ${windows_scripts}/DspFingerprint.cpp)
target_link_libraries(trelvane-dsp-fingerprint PRIVATE trelvane_dsp)

add_test(NAME trelvane-windows-build COMMAND bash ${windows_scripts}/build.sh ${windows_build})
add_test(NAME trelvane-windows-dsp-tests
    COMMAND bash ${windows_scripts}/run-dsp.sh ${windows_build} $<TARGET_FILE:trelvane-dsp-fingerprint>)
add_test(NAME trelvane-windows-render
    COMMAND bash ${windows_scripts}/run-render.sh ${windows_build}
        $<TARGET_FILE:trelvane-render> $<TARGET_FILE:trelvane-demo-signal>)
add_test(NAME trelvane-windows-validator
    COMMAND bash ${windows_scripts}/run-validator.sh ${windows_build} ${TRELVANE_CONFORMANCE_TOOLS})
add_test(NAME trelvane-windows-clap COMMAND bash ${windows_scripts}/run-clap.sh ${windows_build})
add_test(NAME trelvane-windows-editor
    COMMAND bash ${windows_scripts}/run-editor.sh ${windows_build} ${TRELVANE_CONFORMANCE_TOOLS}
        ${windows_build}/editor-capture.png)

set_tests_properties(trelvane-windows-build PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 2400)
set_tests_properties(trelvane-windows-dsp-tests trelvane-windows-render trelvane-windows-validator trelvane-windows-clap
    trelvane-windows-editor
    PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 DEPENDS trelvane-windows-build)
# xvfb-run -a takes the first display number without a lock file; two of
# them starting at once can take the same one, so X tests run one at a time.
set_tests_properties(trelvane-windows-editor PROPERTIES RUN_SERIAL TRUE)
