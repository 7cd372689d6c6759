# The fuzz targets: built by clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in a nested build of this source tree
# (TRELVANE_FUZZERS=ON builds only them and the code they reach), then each
# run for a bounded time over a copy of its committed seeds, after its
# committed crash reproducers. Without clang the tests report themselves
# skipped.
option(TRELVANE_FUZZ_TESTS "Build the fuzz targets with clang and run each briefly" ON)
set(TRELVANE_FUZZ_SECONDS 30 CACHE STRING "Seconds each fuzz target runs in the test suite")

find_program(TRELVANE_CLANG clang)
find_program(TRELVANE_CLANGXX clang++)
set(fuzz_build_dir ${CMAKE_BINARY_DIR}/fuzz)

if(TRELVANE_FUZZ_TESTS AND TRELVANE_CLANG AND TRELVANE_CLANGXX)
    include(ExternalProject)
    ExternalProject_Add(trelvane-fuzzers
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${fuzz_build_dir}
        CMAKE_ARGS
            -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_C_COMPILER=${TRELVANE_CLANG}
            -DCMAKE_CXX_COMPILER=${TRELVANE_CLANGXX}
            -DTRELVANE_FUZZERS=ON
            -DTRELVANE_BUILD_TESTS=OFF
            -DTRELVANE_BUILD_BENCH=OFF
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON)
endif()

if(TRELVANE_FUZZ_TESTS)
    foreach(name state knob-text render-options render-audio)
        add_test(NAME trelvane-fuzz-${name}
                 COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-fuzzer.sh
                     ${fuzz_build_dir}/tests/fuzz/trelvane-fuzz-${name} ${name}
                     ${CMAKE_BINARY_DIR}/fuzz-scratch/${name} ${TRELVANE_FUZZ_SECONDS})
        set_tests_properties(trelvane-fuzz-${name} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
    endforeach()
endif()
