# Source lists, one per folder, in the order the layers use each other:
# dsp -> state -> plugin -> controls and editor.
include(${CMAKE_CURRENT_LIST_DIR}/../dsp/sources.cmake)

# The signal path must build without the framework. Its target gets no
# framework include path, so an include fails to compile; this check also
# catches a mention in a comment or a macro, before anything is built.
file(GLOB trelvane_dsp_files ${CMAKE_CURRENT_LIST_DIR}/../dsp/*)
foreach(file ${trelvane_dsp_files})
    file(STRINGS ${file} framework_lines REGEX "[Jj][Uu][Cc][Ee]")
    if(framework_lines)
        message(FATAL_ERROR "${file} mentions the framework; the signal path in dsp/ is plain C++:\n${framework_lines}")
    endif()
endforeach()

# Uses run one way. A folder may include its own headers and those of the
# folders before it, never one after it; the one exception is the processor
# creating its editor.
function(trelvane_check_layer folder)
    file(GLOB files ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../${folder}/*.h ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../${folder}/*.cpp)
    foreach(file ${files})
        foreach(later ${ARGN})
            file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]+[\"<](\\.\\./)*${later}/")
            if(file MATCHES "plugin/TrelvaneAudioProcessor\\.cpp$")
                list(FILTER lines EXCLUDE REGEX "editor/TrelvaneAudioProcessorEditor\\.h")
            endif()
            if(lines)
                message(FATAL_ERROR "${file} reaches up from ${folder}/ into ${later}/:\n${lines}")
            endif()
        endforeach()
    endforeach()
endfunction()
trelvane_check_layer(dsp state plugin clap controls editor)
trelvane_check_layer(state plugin clap controls editor)
trelvane_check_layer(clap controls editor)
trelvane_check_layer(plugin controls editor)
trelvane_check_layer(controls editor)

set(TRELVANE_PLUGIN_SOURCES)
include(${CMAKE_CURRENT_LIST_DIR}/../state/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../plugin/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../controls/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../editor/sources.cmake)
