#!/usr/bin/env bash
# Builds Trelvane's packages for users, into OUT_FOLDER (default packages/):
#   Trelvane-1.0.8-linux-x86_64.tar.gz   VST3, LV2, CLAP, trelvane-render, README
#   trelvane_1.0.8_amd64.deb             the same, installed under /usr
#   Trelvane-1.0.8-windows-x64.zip       Windows VST3 and CLAP, trelvane-render.exe
# The CLAP is packed where it was built (it needs clap-juce-extensions, see
# README.md, "CLAP"); without it the packages say so and hold the rest.
# Usage: scripts/make-packages.sh [--no-build] [OUT_FOLDER]
# It builds what it packs first (the Linux build in build/, or
# TRELVANE_BUILD_DIR; the Windows one with scripts/build-windows.sh in
# build-windows/, or TRELVANE_WINDOWS_BUILD_DIR); --no-build packs what is
# there. Without the Windows cross compiler the zip is left out, with a note.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_first=1
if [ "${1:-}" = "--no-build" ]; then
    build_first=0
    shift
fi
out=$(realpath -m "${1:-$root/packages}")
linux_build=$(realpath -m "${TRELVANE_BUILD_DIR:-$root/build}")
windows_build=$(realpath -m "${TRELVANE_WINDOWS_BUILD_DIR:-$root/build-windows}")
version=$(sed -n 's/^project(Trelvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "no version in CMakeLists.txt"; exit 1; }

for tool in dpkg-deb dpkg-shlibdeps zip; do
    command -v $tool >/dev/null || { echo "$tool is missing (Debian packages dpkg-dev and zip)"; exit 1; }
done

with_windows=1
if [ $build_first -eq 1 ]; then
    cmake -S "$root" -B "$linux_build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    linux_targets=(Trelvane_VST3 Trelvane_LV2 trelvane-render)
    grep -q '^TRELVANE_HAVE_CLAP:INTERNAL=ON' "$linux_build/CMakeCache.txt" && linux_targets+=(Trelvane_CLAP)
    cmake --build "$linux_build" -j "$(nproc)" --target "${linux_targets[@]}"
    status=0
    "$root/scripts/build-windows.sh" "$windows_build" || status=$?
    if [ $status -eq 77 ]; then
        echo "NOTE: no Windows cross compiler here: the Windows package is left out"
        with_windows=0
    elif [ $status -ne 0 ]; then
        exit $status
    fi
fi

artefacts=$linux_build/Trelvane_artefacts/Release
vst3=$artefacts/VST3/Trelvane.vst3
lv2=$artefacts/LV2/Trelvane.lv2
render=$linux_build/tools/render/trelvane-render
clap=$artefacts/CLAP/Trelvane.clap
windows_tree=$windows_build/trelvane
windows_vst3=$windows_tree/Trelvane_artefacts/Release/VST3/Trelvane.vst3
windows_render=$windows_tree/tools/render/trelvane-render.exe
windows_clap=$windows_tree/Trelvane_artefacts/Release/CLAP/Trelvane.clap
for file in "$vst3" "$lv2" "$render"; do
    [ -e "$file" ] || { echo "missing $file: build it first (or run without --no-build)"; exit 1; }
done
with_clap=1
if [ ! -f "$clap" ]; then
    echo "NOTE: no CLAP plug-in in $linux_build (no clap-juce-extensions): the packages hold the VST3 and the LV2 only"
    with_clap=0
fi
if [ $with_windows -eq 1 ] && [ ! -e "$windows_vst3" ]; then
    [ $build_first -eq 0 ] || { echo "missing $windows_vst3"; exit 1; }
    echo "NOTE: no Windows build in $windows_build: the Windows package is left out"
    with_windows=0
fi

mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Files as packages carry them: folders and programs 0755, the rest 0644.
normalise() {
    find "$1" -type d -exec chmod 0755 {} +
    find "$1" -type f -exec chmod 0644 {} +
    for program in "${@:2}"; do chmod 0755 "$program"; done
}

# --- Linux tarball
name=Trelvane-$version-linux-x86_64
mkdir -p "$work/$name"
cp -r "$vst3" "$lv2" "$render" "$root/README.md" "$work/$name/"
linux_modules=("$work/$name/Trelvane.vst3/Contents/x86_64-linux/Trelvane.so" "$work/$name/Trelvane.lv2/"*.so)
if [ $with_clap -eq 1 ]; then
    cp "$clap" "$work/$name/"
    linux_modules+=("$work/$name/Trelvane.clap")
fi
cp "$root/resources/DejaVu-LICENSE.txt" "$work/$name/"
strip --strip-unneeded "$work/$name/trelvane-render" "${linux_modules[@]}"
normalise "$work/$name" "$work/$name/trelvane-render" "${linux_modules[@]}"
tar -C "$work" --owner=0 --group=0 --numeric-owner --sort=name -czf "$out/$name.tar.gz" "$name"

# --- Debian package
deb=$work/deb
mkdir -p "$deb/DEBIAN" "$deb/usr/lib/vst3" "$deb/usr/lib/lv2" "$deb/usr/bin" "$deb/usr/share/doc/trelvane"
cp -r "$work/$name/Trelvane.vst3" "$deb/usr/lib/vst3/"
cp -r "$work/$name/Trelvane.lv2" "$deb/usr/lib/lv2/"
cp "$work/$name/trelvane-render" "$deb/usr/bin/"
deb_modules=("$deb/usr/lib/vst3/Trelvane.vst3/Contents/x86_64-linux/Trelvane.so" "$deb/usr/lib/lv2/Trelvane.lv2/"*.so)
if [ $with_clap -eq 1 ]; then
    # Where CLAP hosts look system-wide.
    mkdir -p "$deb/usr/lib/clap"
    cp "$work/$name/Trelvane.clap" "$deb/usr/lib/clap/"
    deb_modules+=("$deb/usr/lib/clap/Trelvane.clap")
fi
cp "$root/README.md" "$deb/usr/share/doc/trelvane/"
cp "$root/resources/DejaVu-LICENSE.txt" "$deb/usr/share/doc/trelvane/copyright"
normalise "$deb/usr" "$deb/usr/bin/trelvane-render" "${deb_modules[@]}"
# The libraries the programs link, as dpkg-shlibdeps finds them (it reads a
# control file from the folder it runs in).
mkdir -p "$work/shlibs/debian"
printf 'Source: trelvane\n\nPackage: trelvane\nArchitecture: amd64\n' >"$work/shlibs/debian/control"
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O -e "$deb/usr/bin/trelvane-render" \
    "${deb_modules[@]/#/-e}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies"; exit 1; }
cat >"$deb/DEBIAN/control" <<EOF
Package: trelvane
Version: $version
Architecture: amd64
Maintainer: QUAV <support@quav.audio>
Section: sound
Priority: optional
Installed-Size: $(du -sk "$deb/usr" | cut -f1)
Depends: $depends
Homepage: https://quav.audio
Description: five-band stereo equaliser (VST3, LV2 and CLAP plug-in)
 Trelvane turns the left/right pair of each of its five bands by its own
 angle and filters only the component along that axis. The VST3 is
 installed in /usr/lib/vst3, the LV2 in /usr/lib/lv2, the CLAP in
 /usr/lib/clap, and trelvane-render runs the equaliser on an audio file
 without a host.
EOF
[ $with_clap -eq 1 ] || sed -i 's/VST3, LV2 and CLAP plug-in/VST3 and LV2 plug-in/; s|, the CLAP in$||; s|^ /usr/lib/clap, and| and|' "$deb/DEBIAN/control"
dpkg-deb --root-owner-group -Zxz --build "$deb" "$out/trelvane_${version}_amd64.deb" >/dev/null

# --- Windows zip
if [ $with_windows -eq 1 ]; then
    name=Trelvane-$version-windows-x64
    mkdir -p "$work/$name"
    cp -r "$windows_vst3" "$windows_render" "$work/$name/"
    windows_modules=("$work/$name/Trelvane.vst3/Contents/x86_64-win/Trelvane.vst3")
    if [ -f "$windows_clap" ]; then
        cp "$windows_clap" "$work/$name/"
        windows_modules+=("$work/$name/Trelvane.clap")
        clap_text='The CLAP plug-in: copy Trelvane.clap into

    C:\Program Files\Common Files\CLAP

(or %LOCALAPPDATA%\Programs\Common\CLAP for your account only), then let
your host rescan its CLAP plug-ins.'
    else
        clap_text='This package has no CLAP plug-in: the Windows build was made without
clap-juce-extensions. The VST3 above is the same plug-in.'
    fi
    x86_64-w64-mingw32-strip --strip-unneeded "$work/$name/trelvane-render.exe" "${windows_modules[@]}" 2>/dev/null || true
    cp "$root/resources/DejaVu-LICENSE.txt" "$work/$name/"
    # Windows' own line ends, so that Notepad of any age shows the lines.
    sed 's/$/\r/' >"$work/$name/INSTALL.txt" <<EOF
Trelvane $version for Windows (64-bit) - QUAV

The plug-in: copy the folder Trelvane.vst3 (the whole folder) into

    C:\Program Files\Common Files\VST3

(administrator rights are needed there), then let your host rescan its
VST3 plug-ins. Insert "Trelvane" by QUAV on a stereo or mono track.

$clap_text

trelvane-render.exe runs the equaliser on a WAV or AIFF file without a host
(FLAC input is not supported in this build); "trelvane-render.exe --help"
lists its options.

The editor's typeface is DejaVu Sans; its licence is in DejaVu-LICENSE.txt.
EOF
    normalise "$work/$name"
    rm -f "$out/$name.zip"
    (cd "$work" && TZ=UTC zip -qrX "$out/$name.zip" "$name")
fi

echo "Packages in $out:"
ls -l "$out" | sed -n 's/^\S\+\s\+\S\+\s\+\S\+\s\+\S\+\s\+\(\S\+\)\s.*\s\(\S\+\)$/  \2  (\1 bytes)/p'
