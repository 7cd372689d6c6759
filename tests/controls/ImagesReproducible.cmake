# Renders the editor's pictures again into the build tree and checks that every
# committed PNG in resources/ and resources/2x/ is byte for byte what the
# generator writes.
#   cmake -DGENERATOR=<trelvane-imagegen> -DWORK=<dir> -DRESOURCES=<resources dir> -P ImagesReproducible.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${GENERATOR} --resources ${WORK}/resources --work ${WORK}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "trelvane-imagegen failed: ${result}")
endif()

# The design-size set and the set at twice the size, 26 pictures each.
foreach(set "" "2x/")
    file(GLOB committed RELATIVE ${RESOURCES} ${RESOURCES}/${set}*.png)
    file(GLOB rendered RELATIVE ${WORK}/resources ${WORK}/resources/${set}*.png)
    list(LENGTH committed count)
    if(NOT count EQUAL 26)
        message(FATAL_ERROR "expected 26 committed pictures in resources/${set}, found ${count}")
    endif()
    if(NOT "${committed}" STREQUAL "${rendered}")
        message(FATAL_ERROR "rendered set differs from the committed set:\n${rendered}\n${committed}")
    endif()
    foreach(png ${committed})
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${RESOURCES}/${png} ${WORK}/resources/${png}
                        RESULT_VARIABLE differs)
        if(differs)
            message(SEND_ERROR "${png} is not what the generator writes")
        endif()
    endforeach()
endforeach()
