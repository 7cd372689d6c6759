# The DSP core on 64-bit ARM: cross-built and run under emulation (run.sh).
add_test(NAME trelvane-aarch64-dsp-tests
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run.sh ${CMAKE_BINARY_DIR}/aarch64)
set_tests_properties(trelvane-aarch64-dsp-tests PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1200)
