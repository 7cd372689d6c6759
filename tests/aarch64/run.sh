#!/usr/bin/env bash
# Cross-builds the DSP core and its tests for 64-bit ARM and runs them under
# qemu's user-mode emulator. Exit 0 passed, 1 failed, 77 skipped (no cross
# compiler or emulator on this machine).
#   run.sh BUILD_FOLDER
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build/aarch64}

for tool in aarch64-linux-gnu-g++ qemu-aarch64; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is missing (Debian packages g++-aarch64-linux-gnu and qemu-user)"
        exit 77
    fi
done
if [ ! -f /usr/src/googletest/CMakeLists.txt ]; then
    echo "SKIPPED: GoogleTest's sources are missing (Debian package googletest)"
    exit 77
fi

mkdir -p "$build"
# A build folder configured from another checkout is started afresh.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qF "CMAKE_HOME_DIRECTORY:INTERNAL=$here" "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi

cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/aarch64-toolchain.cmake" -DCMAKE_BUILD_TYPE=Release >"$build.configure.log" 2>&1 \
    || { cat "$build.configure.log"; echo "FAILED: configuring the cross build"; exit 1; }
# Two jobs: CTest may run other tests beside this one.
cmake --build "$build" -j 2 >"$build.build.log" 2>&1 \
    || { tail -n 60 "$build.build.log"; echo "FAILED: cross-building"; exit 1; }

file "$build/trelvane-bitexact-tests" | grep -q "ARM aarch64" \
    || { echo "FAILED: the test binary is not a 64-bit ARM program"; exit 1; }

status=0
for t in trelvane-dsp-tests trelvane-bitexact-tests; do
    echo "== $t under qemu-aarch64"
    qemu-aarch64 -L /usr/aarch64-linux-gnu "$build/$t" --gtest_brief=1 || status=1
done
[ $status -eq 0 ] && echo "PASSED: DSP core tests on 64-bit ARM (emulated)"
exit $status
