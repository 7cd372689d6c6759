set(TRELVANE_PROCESSOR_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ParameterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgramTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StateTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConcurrencyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StereoMapAccuracyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClickTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorMemoryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FactoryPresetTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnalyserFeedTest.cpp
    ${TRELVANE_STATE_TEST_SOURCES})

trelvane_add_plugin_test(trelvane-plugin-tests ${TRELVANE_PROCESSOR_TEST_SOURCES})
# Saved blocks kept as files: ones written by earlier builds, which every
# later build must still read as they did.
set(TRELVANE_PLUGIN_TEST_FIXTURES TRELVANE_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
target_compile_definitions(trelvane-plugin-tests PRIVATE ${TRELVANE_PLUGIN_TEST_FIXTURES})

# Its own binary: it replaces the global allocation functions.
trelvane_add_plugin_test(trelvane-allocation-tests ${CMAKE_CURRENT_LIST_DIR}/AllocationTest.cpp)

# The same processor tests, with the plug-in's code and the framework built
# again under ThreadSanitizer, and under AddressSanitizer with
# UndefinedBehaviorSanitizer.
if(TRELVANE_SANITIZER_BUILDS)
    trelvane_add_sanitized_test(trelvane-plugin-tests-tsan thread ${TRELVANE_PROCESSOR_TEST_SOURCES})
    trelvane_add_sanitized_test(trelvane-plugin-tests-asan "address,undefined" ${TRELVANE_PROCESSOR_TEST_SOURCES})
    target_compile_definitions(trelvane-plugin-tests-tsan PRIVATE ${TRELVANE_PLUGIN_TEST_FIXTURES})
    target_compile_definitions(trelvane-plugin-tests-asan PRIVATE ${TRELVANE_PLUGIN_TEST_FIXTURES})

    # The long run under load, outside the test command and the default build
    # (scripts/run-soak.sh builds and runs it). Its own binary: it replaces
    # the global allocation functions.
    trelvane_add_sanitized_executable(trelvane-soak-tsan thread ${CMAKE_CURRENT_LIST_DIR}/SoakTest.cpp)
    set_target_properties(trelvane-soak-tsan PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
