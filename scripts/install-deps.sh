#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need,
# skipping the ones already present.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    juce-modules-source
    libgtest-dev libgmock-dev libbenchmark-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxcomposite-dev libasound2-dev libflac-dev
    xvfb xdotool imagemagick pngquant x11-utils fonts-dejavu-core python3 python3-numpy
    locales xauth file
    # The LV2 build, its tests through lilv, and the real DAW the tests run.
    liblilv-dev lv2-dev
    ardour
    # The LV2 host the editor's window test runs it in (jalv needs a JACK
    # server, which the tests start on its dummy driver).
    jalv jackd2
    # The benchmark's peers: two other equalisers, hosted through lilv.
    lsp-plugins-lv2 x42-plugins
    # The DSP core's tests cross-built for 64-bit ARM and run under emulation.
    g++-aarch64-linux-gnu qemu-user googletest
    # The fuzz targets: Debian's clang with libFuzzer and the sanitizers.
    clang libclang-rt-14-dev
    # The Windows x64 cross-build (scripts/build-windows.sh) and its tests
    # under Wine; the packages (scripts/make-packages.sh) and their test,
    # which installs the .deb into a private root (fakeroot when not root).
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 dpkg-dev zip unzip fakeroot
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
