# The parts of the build that only the Windows cross-build has (see
# scripts/build-windows.sh, which builds the libraries in
# TRELVANE_WINDOWS_PREFIX first and configures with mingw-w64-x86_64.cmake).
enable_language(RC)

set(TRELVANE_WINDOWS_PREFIX "" CACHE PATH
    "Where scripts/build-windows.sh installed the static libpng, libjpeg-turbo and benchmark for Windows")
if(NOT EXISTS "${TRELVANE_WINDOWS_PREFIX}/include/png.h" OR NOT EXISTS "${TRELVANE_WINDOWS_PREFIX}/include/jpegint.h")
    message(FATAL_ERROR "No libpng and libjpeg-turbo for Windows in TRELVANE_WINDOWS_PREFIX "
                        "(\"${TRELVANE_WINDOWS_PREFIX}\"): build with scripts/build-windows.sh")
endif()
list(PREPEND CMAKE_PREFIX_PATH ${TRELVANE_WINDOWS_PREFIX})
list(APPEND CMAKE_FIND_ROOT_PATH ${TRELVANE_WINDOWS_PREFIX})

function(trelvane_find_static_library variable)
    find_library(${variable} NAMES ${ARGN} PATHS ${TRELVANE_WINDOWS_PREFIX}/lib NO_DEFAULT_PATH REQUIRED)
endfunction()
trelvane_find_static_library(TRELVANE_PNG_LIBRARY libpng16.a libpng16_static.a libpng.a)
trelvane_find_static_library(TRELVANE_JPEG_LIBRARY libjpeg.a)
find_library(TRELVANE_ZLIB_LIBRARY NAMES libz.a REQUIRED)

# Debian's framework reads the image codecs from the system (its bundled copies
# are removed), and there is no FLAC library here: the framework's FLAC
# classes are left out, and trelvane-render says so for a FLAC input.
add_library(trelvane_windows_libraries INTERFACE)
target_include_directories(trelvane_windows_libraries INTERFACE ${TRELVANE_WINDOWS_PREFIX}/include)
target_link_libraries(trelvane_windows_libraries INTERFACE
    ${TRELVANE_PNG_LIBRARY} ${TRELVANE_JPEG_LIBRARY} ${TRELVANE_ZLIB_LIBRARY})
target_compile_definitions(trelvane_windows_libraries INTERFACE JUCE_USE_FLAC=0)

# A version resource (product, vendor, version, what the file is), which
# Windows shows in a file's properties and installers read.
#   trelvane_add_version_resource(TARGET FILE_NAME VFT_DLL|VFT_APP)
function(trelvane_add_version_resource target file_name file_type)
    set(TRELVANE_RC_FILE_NAME ${file_name})
    set(TRELVANE_RC_FILE_TYPE ${file_type})
    set(rc ${CMAKE_BINARY_DIR}/version-resources/${target}.rc)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/TrelvaneVersion.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()
