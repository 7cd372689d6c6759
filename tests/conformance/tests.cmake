# The two conformance checkers that hosts' developers trust, run on the built
# VST3 bundle. They live beside the project (not in it); where they are
# missing, the tests report themselves skipped and the rest of the suite runs.
set(TRELVANE_CONFORMANCE_TOOLS "${PROJECT_SOURCE_DIR}/../shared/tools"
    CACHE PATH "Folder holding vst3-validator and pluginval")

foreach(checker vst3-validator pluginval)
    add_test(NAME trelvane-conformance-${checker}
        COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-checker.sh ${checker}
            ${TRELVANE_CONFORMANCE_TOOLS} $<TARGET_FILE_DIR:Trelvane_VST3>/../..)
    set_tests_properties(trelvane-conformance-${checker} PROPERTIES
        SKIP_RETURN_CODE 77
        TIMEOUT 1500
        # pluginval times its own work; it must not share the machine with
        # the sanitizer suites.
        RUN_SERIAL TRUE)
endforeach()
