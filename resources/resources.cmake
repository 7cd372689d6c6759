# The editor's pictures, rendered by tools/imagegen (see its CMakeLists.txt for
# the command that writes them again). File names give the embedded symbols,
# e.g. gainStrip1.png -> TrelvaneBinaryData::gainStrip1_png / gainStrip1_pngSize.
# Each picture has a counterpart at twice the width and height in 2x/, named
# with the suffix _2x so that its symbol differs (gainStrip1_2x_png).
set(TRELVANE_RESOURCE_FILES ${CMAKE_CURRENT_LIST_DIR}/backgroundImage.png)
foreach(row gain freq width angle level)
    foreach(band 1 2 3 4 5)
        list(APPEND TRELVANE_RESOURCE_FILES ${CMAKE_CURRENT_LIST_DIR}/${row}Strip${band}.png)
    endforeach()
endforeach()
set(trelvane_resources_1x ${TRELVANE_RESOURCE_FILES})
foreach(picture ${trelvane_resources_1x})
    get_filename_component(name ${picture} NAME_WE)
    list(APPEND TRELVANE_RESOURCE_FILES ${CMAKE_CURRENT_LIST_DIR}/2x/${name}_2x.png)
endforeach()
