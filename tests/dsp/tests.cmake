trelvane_add_dsp_test(trelvane-dsp-tests
    ${CMAKE_CURRENT_LIST_DIR}/BandFilterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PolyphaseHalfBandTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BandSettingsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BandChainTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StereoResponseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BandTransitionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PortableMathTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DirectionAnalyserTest.cpp)
target_include_directories(trelvane-dsp-tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/bitexact.cmake OPTIONAL)

# The signal path's target has no framework include path: a source built with
# its settings that includes a framework header does not compile.
add_library(trelvane-dsp-framework-probe OBJECT EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/FrameworkProbe.cpp)
target_link_libraries(trelvane-dsp-framework-probe PRIVATE trelvane_dsp)
add_test(NAME trelvane-dsp-refuses-framework-headers
    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target trelvane-dsp-framework-probe)
set_tests_properties(trelvane-dsp-refuses-framework-headers PROPERTIES
    PASS_REGULAR_EXPRESSION "juce_core/juce_core.h: No such file")
