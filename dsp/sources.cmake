# The signal path: plain C++ and its standard library only. The target built
# from these files sees no framework header (see cmake/TrelvaneSources.cmake).
set(TRELVANE_DSP_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PortableMath.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BandFilter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PolyphaseHalfBand.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BandSettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BandGlide.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BandChain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DryWetFade.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StereoResponse.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SmallFft.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StereoSampleRing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DirectionAnalyser.cpp)
