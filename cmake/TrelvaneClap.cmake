# The CLAP plug-in Trelvane_CLAP (Trelvane_artefacts/<config>/CLAP/Trelvane.clap),
# the same processor behind clap-juce-extensions' wrapper.
add_subdirectory(${TRELVANE_CLAP_JUCE_EXTENSIONS_DIR} clap-juce-extensions EXCLUDE_FROM_ALL)

clap_juce_extensions_plugin(TARGET Trelvane
    CLAP_ID "audio.quav.trelvane"
    CLAP_FEATURES audio-effect equalizer stereo)

# The helper links its extension library PUBLIC into the shared-code target,
# which would hand the CLAP include paths and HAS_CLAP_JUCE_EXTENSIONS to the
# VST3 and LV2 wrappers, the tools and every test. Nothing but the CLAP module
# uses them: the link moves there.
foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(libraries Trelvane ${property})
    list(REMOVE_ITEM libraries clap_juce_extensions)
    set_property(TARGET Trelvane PROPERTY ${property} ${libraries})
endforeach()
target_link_libraries(Trelvane_CLAP PRIVATE clap_juce_extensions)

# The module's entry is ours (clap/TrelvaneClapWrapper.cpp): it compiles the
# wrapper's source inside itself to fill in what the wrapper cannot know from
# index-based parameters (texts, steps, presets, bypass, refused states), so
# the wrapper's file is not compiled on its own.
set(trelvane_clap_wrapper_source "${TRELVANE_CLAP_JUCE_EXTENSIONS_DIR}/src/wrapper/clap-juce-wrapper.cpp")
set_source_files_properties(${trelvane_clap_wrapper_source} PROPERTIES HEADER_FILE_ONLY TRUE)
target_sources(Trelvane_CLAP PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../clap/TrelvaneClapWrapper.cpp)
target_include_directories(Trelvane_CLAP PRIVATE "${TRELVANE_CLAP_JUCE_EXTENSIONS_DIR}/src/wrapper")
