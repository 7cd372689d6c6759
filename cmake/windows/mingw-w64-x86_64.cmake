# Debian's cross compiler for 64-bit Windows with POSIX threads (package
# g++-mingw-w64-x86-64-posix): std::thread and std::mutex need them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries and headers come from the mingw root; packages are looked up in
# both roots, because the framework's CMake package (which brings a prebuilt
# juceaide for this machine) lives in the build machine's library folder.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# That folder is named after the build machine's multiarch triplet, which the
# search for a Windows target does not try by itself.
file(GLOB TRELVANE_JUCE_CONFIG /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake/JUCE-*/JUCEConfig.cmake)
if(TRELVANE_JUCE_CONFIG AND NOT JUCE_DIR)
    list(GET TRELVANE_JUCE_CONFIG 0 TRELVANE_JUCE_CONFIG)
    get_filename_component(JUCE_DIR ${TRELVANE_JUCE_CONFIG} DIRECTORY CACHE)
endif()

# Everything linked in: the DLL and the programs need only Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The 64-bit Windows calling convention keeps the stack aligned to 16 bytes
# only, and GCC cannot align it further there, yet it spills 256- and
# 512-bit vectors with aligned moves. The assembler turns those into
# unaligned moves, which are as fast on aligned data.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
