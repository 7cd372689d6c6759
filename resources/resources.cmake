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

# The editor's one typeface (controls/EmbeddedTypeface), read from Debian's
# fonts-dejavu-core when the plug-in is built, so that every machine draws the
# same letters. Its licence (Bitstream Vera, DejaVu changes public domain)
# allows embedding; the notice is in resources/DejaVu-LICENSE.txt.
set(TRELVANE_FONT_FOLDER /usr/share/fonts/truetype/dejavu CACHE PATH
    "Folder holding DejaVuSans.ttf and DejaVuSans-Bold.ttf (Debian package fonts-dejavu-core)")
foreach(face DejaVuSans.ttf DejaVuSans-Bold.ttf)
    if(NOT EXISTS ${TRELVANE_FONT_FOLDER}/${face})
        message(FATAL_ERROR "${TRELVANE_FONT_FOLDER}/${face} is missing: install the Debian package "
                            "fonts-dejavu-core or set TRELVANE_FONT_FOLDER")
    endif()
    list(APPEND TRELVANE_RESOURCE_FILES ${TRELVANE_FONT_FOLDER}/${face})
endforeach()

# The factory presets (state/FactoryPresets), preset files written by
# tools/presets/make_factory_presets.py.
file(GLOB trelvane_factory_presets ${CMAKE_CURRENT_LIST_DIR}/presets/*.xml)
list(APPEND TRELVANE_RESOURCE_FILES ${trelvane_factory_presets})
