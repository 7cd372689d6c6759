# The built Trelvane.clap, loaded through its clap_entry by a small host written
# against the CLAP headers, and compared with the processor class run directly.
if(NOT TRELVANE_HAVE_CLAP)
    # Said in the results rather than silently missing.
    add_test(NAME trelvane-clap-tests
        COMMAND ${CMAKE_COMMAND} -E echo "no clap-juce-extensions: CLAP plug-in not built, its tests skipped")
    set_tests_properties(trelvane-clap-tests PROPERTIES SKIP_REGULAR_EXPRESSION "CLAP plug-in not built")
    return()
endif()

find_package(X11 REQUIRED)

trelvane_add_plugin_test(trelvane-clap-tests ${CMAKE_CURRENT_LIST_DIR}/HostedClapTest.cpp)
add_dependencies(trelvane-clap-tests Trelvane_CLAP)

# Only this test (and the CLAP module) sees the CLAP headers.
target_include_directories(trelvane-clap-tests PRIVATE ${TRELVANE_CLAP_JUCE_EXTENSIONS_DIR}/clap-libs/clap/include)
target_link_libraries(trelvane-clap-tests PRIVATE X11::X11 ${CMAKE_DL_LIBS})
target_compile_definitions(trelvane-clap-tests PRIVATE
    TRELVANE_CLAP_FILE="$<TARGET_FILE:Trelvane_CLAP>"
    TRELVANE_CLAP_CAPTURE="${CMAKE_BINARY_DIR}/clap-editor-capture.png"
    # The middle of band 1's bypass button in the 650x543 window.
    TRELVANE_CLAP_BYPASS1_BUTTON="151 462")

# The editor case again, under its own X server (Xvfb).
find_program(TRELVANE_XVFB_RUN xvfb-run)
if(TRELVANE_XVFB_RUN)
    add_test(NAME trelvane-clap-editor
        COMMAND ${TRELVANE_XVFB_RUN} -a -s "-screen 0 1024x768x24"
                $<TARGET_FILE:trelvane-clap-tests> --gtest_filter=HostedClap.TheEditor*)
    # xvfb-run -a takes the first display number without a lock file; two
    # of them starting at once can take the same one.
    set_tests_properties(trelvane-clap-editor PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
endif()
