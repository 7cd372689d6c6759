#!/usr/bin/env bash
# Cross-builds Trelvane for 64-bit Windows on this Debian machine with
# mingw-w64: the VST3 bundle, trelvane-render.exe, the benchmark and the DSP
# tests, into a build tree of their own.
#   scripts/build-windows.sh [BUILD_FOLDER]      (default: build-windows)
# The framework's Debian package has its bundled image codecs removed and
# mingw brings only zlib, so libpng and libjpeg-turbo are built first as
# static libraries from Debian's own source packages (the same versions as
# on Linux), and GoogleTest from Debian's googletest sources. The benchmark
# needs Google's benchmark library, built from its Debian source package
# (TRELVANE_WINDOWS_BENCH=0 leaves it out). The CLAP is built where
# clap-juce-extensions is beside the project, as on Linux.
# Exit status: 0 built, 1 failed, 77 a tool is missing (the message names
# the Debian package) or the source packages are neither beside the project
# nor to be fetched (no network).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-windows}")
jobs=${TRELVANE_JOBS:-$(nproc)}
# The Debian source packages kept beside the project, when they are there.
sources_folder=${TRELVANE_DEBIAN_SOURCES:-$root/../shared/third_party/debian-src}

libpng_version=1.6.39-2+deb12u5
libjpeg_version=2.1.5-2
benchmark_version=1.7.1-1

missing() {
    echo "SKIPPED: $1 is missing (Debian package $2)"
    exit 77
}
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
command -v x86_64-w64-mingw32-windres >/dev/null || missing x86_64-w64-mingw32-windres binutils-mingw-w64-x86-64
[ -f /usr/x86_64-w64-mingw32/lib/libz.a ] || missing "mingw's zlib" libz-mingw-w64-dev
command -v dpkg-source >/dev/null || missing dpkg-source dpkg-dev
[ -f /usr/src/googletest/CMakeLists.txt ] || missing "GoogleTest's sources" googletest

toolchain=$root/cmake/windows/mingw-w64-x86_64.cmake
third_party=$build/third_party
prefix=$third_party/prefix
mkdir -p "$third_party/downloads" "$prefix"

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

step() { echo "== $*"; }

# Runs a command with its output in a log, shown only if it fails.
logged() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 || { tail -n 60 "$log"; echo "FAILED: $* (log: $log)"; exit 1; }
}

# The .dsc of a Debian source package at one version: from the folder beside
# the project if it is there, else through apt-get source, with deb-src lines
# of Debian 12 in a private apt configuration (the machine's is not touched).
find_dsc() {
    local package=$1 version=$2
    local dsc="${package}_${version#*:}.dsc"
    if [ -f "$sources_folder/$dsc" ]; then
        echo "$sources_folder/$dsc"
        return
    fi
    if [ ! -f "$third_party/downloads/$dsc" ]; then
        local apt=$third_party/apt
        mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
        printf '%s\n' \
            "deb-src http://deb.debian.org/debian bookworm main" \
            "deb-src http://deb.debian.org/debian bookworm-updates main" \
            "deb-src http://deb.debian.org/debian-security bookworm-security main" >"$apt/sources.list"
        local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
                       -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
        [ "$(id -u)" -eq 0 ] || options[-1]="APT::Sandbox::User=$(id -un)"
        # Without the sources beside the project and without the archive,
        # nothing here can be built: that is this machine's lack, not a fault.
        if ! apt-get "${options[@]}" update >"$third_party/apt-update.log" 2>&1 \
            || ! (cd "$third_party/downloads" && apt-get "${options[@]}" source --download-only "$package=$version" \
                  >"$third_party/apt-source-$package.log" 2>&1) \
            || [ ! -f "$third_party/downloads/$dsc" ]; then
            tail -n 5 "$third_party/apt-update.log" "$third_party/apt-source-$package.log" 2>/dev/null >&2
            echo "SKIPPED: Debian's source package $package $version is not in $sources_folder and could not be" \
                 "fetched from deb.debian.org (no network?); put it there (see ../shared/third_party/README.md)" >&2
            return 77
        fi
    fi
    echo "$third_party/downloads/$dsc"
}

# Unpacks a source package (Debian's changes applied) once.
unpack() {
    local dsc=$1 into=$2
    if [ ! -d "$into" ]; then
        rm -rf "$into.partial"
        logged "$into.unpack.log" dpkg-source --no-check -x "$dsc" "$into.partial"
        mv "$into.partial" "$into"
    fi
}

# Configures, builds and installs a CMake project of a third party into the
# prefix, statically, once (a stamp file remembers it).
build_static() {
    local name=$1 source=$2
    shift 2
    local stamp=$third_party/$name.installed
    [ -f "$stamp" ] && return
    step "building $name for Windows (static)"
    logged "$third_party/$name.configure.log" cmake -S "$source" -B "$third_party/$name-build" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON "${launcher[@]}" "$@"
    logged "$third_party/$name.build.log" cmake --build "$third_party/$name-build" -j "$jobs"
    logged "$third_party/$name.install.log" cmake --install "$third_party/$name-build"
    touch "$stamp"
}

# The .dsc's path, or exit 77 when it can be neither found nor fetched.
dsc_or_skip() {
    local dsc status=0
    dsc=$(find_dsc "$@") || status=$?
    [ $status -eq 77 ] && exit 77
    [ $status -eq 0 ] || exit $status
    echo "$dsc"
}

# --- libpng
libpng_dsc=$(dsc_or_skip libpng1.6 "$libpng_version") || exit $?
unpack "$libpng_dsc" "$third_party/libpng"
build_static libpng "$third_party/libpng" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a

# --- libjpeg-turbo (without its assembly, which would need nasm: the editor's
# pictures are PNGs, JPEG is only there because the framework's graphics need it)
libjpeg_dsc=$(dsc_or_skip libjpeg-turbo "$libjpeg_version") || exit $?
unpack "$libjpeg_dsc" "$third_party/libjpeg-turbo"
if [ ! -f "$third_party/libjpeg-turbo.installed" ]; then
    step "building libjpeg-turbo for Windows (static)"
    jpeg_build=$third_party/libjpeg-turbo-build
    logged "$third_party/libjpeg-turbo.configure.log" cmake -S "$third_party/libjpeg-turbo" -B "$jpeg_build" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
    # The library only, not its command-line tools.
    logged "$third_party/libjpeg-turbo.build.log" cmake --build "$jpeg_build" -j "$jobs" --target jpeg-static
    mkdir -p "$prefix/include" "$prefix/lib"
    cp "$jpeg_build/libjpeg.a" "$prefix/lib/"
    cp "$jpeg_build/jconfig.h" "$prefix/include/"
    # The framework's loader defines JPEG_INTERNALS, which reads jpegint.h.
    for header in jpeglib.h jmorecfg.h jerror.h jpegint.h; do
        cp "$third_party/libjpeg-turbo/$header" "$prefix/include/"
    done
    # The loader declares jpeglib's `boolean` inside a namespace of its own
    # and uses it from there; Windows' rpcndr.h, already read, makes the
    # Windows jconfig.h skip its typedef. The type is the same as rpcndr.h's.
    sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1 /* always: the framework uses jpeglib'"'"'s own boolean */|' "$prefix/include/jconfig.h"
    grep -q "typedef unsigned char boolean;" "$prefix/include/jconfig.h" \
        || { echo "FAILED: jconfig.h has no boolean typedef to keep"; exit 1; }
    touch "$third_party/libjpeg-turbo.installed"
fi

# --- Google's benchmark library (for trelvane-bench.exe only; fetched, so
# the rest is built even where the archive cannot be reached).
# TRELVANE_WINDOWS_BENCH=0 leaves the benchmark out (the tests do).
bench=ON
[ "${TRELVANE_WINDOWS_BENCH:-1}" = 0 ] && bench=OFF
if [ $bench = ON ] && [ ! -f "$third_party/benchmark.installed" ]; then
    if benchmark_dsc=$(find_dsc benchmark "$benchmark_version" 2>"$third_party/benchmark-fetch.log") \
        && [ -f "$benchmark_dsc" ]; then
        unpack "$benchmark_dsc" "$third_party/benchmark"
        build_static benchmark "$third_party/benchmark" \
            -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF \
            -DBENCHMARK_ENABLE_INSTALL=ON -DBENCHMARK_INSTALL_DOCS=OFF -DBUILD_SHARED_LIBS=OFF \
            -DGIT_VERSION=${benchmark_version%-*}
    else
        echo "${benchmark_dsc:-}"
        cat "$third_party/benchmark-fetch.log"
        echo "NOTE: the benchmark is left out: Debian's source package benchmark $benchmark_version could not be fetched"
        bench=OFF
    fi
fi

# --- Trelvane
step "building Trelvane for Windows in $build/trelvane"
logged "$build/trelvane.configure.log" cmake -S "$root" -B "$build/trelvane" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
    -DTRELVANE_WINDOWS_PREFIX="$prefix" -DTRELVANE_BUILD_BENCH=$bench
targets=(Trelvane_VST3 trelvane-render trelvane-demo-signal trelvane-dsp-tests trelvane-bitexact-tests trelvane-dsp-fingerprint)
[ $bench = ON ] && targets+=(trelvane-bench)
if grep -q '^TRELVANE_HAVE_CLAP:INTERNAL=ON' "$build/trelvane/CMakeCache.txt"; then
    targets+=(Trelvane_CLAP trelvane-clap-check)
else
    echo "NOTE: no clap-juce-extensions beside the project: the Windows CLAP is not built"
fi
logged "$build/trelvane.build.log" cmake --build "$build/trelvane" -j "$jobs" --target "${targets[@]}"

bundle=$build/trelvane/Trelvane_artefacts/Release/VST3/Trelvane.vst3
echo "Built for Windows x64:"
echo "  $bundle"
for program in Trelvane_artefacts/Release/CLAP/Trelvane.clap tools/render/trelvane-render.exe \
    tests/windows/trelvane-dsp-tests.exe bench/trelvane-bench.exe; do
    [ -f "$build/trelvane/$program" ] && echo "  $build/trelvane/$program"
done
exit 0
