#!/usr/bin/env bash
# Makes the three packages from the build trees (scripts/make-packages.sh
# --no-build), unpacks each and checks what it holds; the Debian package's
# fields and contents with dpkg-deb, and, when run as root on a machine
# without Trelvane installed, a real dpkg -i / dpkg -r round trip with the
# installed VST3 loaded by the Linux validator (or, without it, the installed
# renderer run) in between.
#   check-packages.sh LINUX_BUILD WINDOWS_BUILD OUT_FOLDER TOOLS_FOLDER
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
linux_build=$1
windows_build=$2
out=$3
tools=$4
version=$(sed -n 's/^project(Trelvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

for tool in dpkg-deb dpkg-shlibdeps zip unzip; do
    command -v $tool >/dev/null || { echo "SKIPPED: $tool is missing (Debian packages dpkg-dev, zip, unzip)"; exit 77; }
done

status=0
fail() { echo "FAILED: $*"; status=1; }

rm -rf "$out"
TRELVANE_BUILD_DIR=$linux_build TRELVANE_WINDOWS_BUILD_DIR=$windows_build \
    "$root/scripts/make-packages.sh" --no-build "$out" || { echo "FAILED: make-packages.sh"; exit 1; }
work=$out/unpacked
mkdir -p "$work"

# Lists the files under a folder (relative, sorted) and compares them with
# the expected list.
expect_files() {
    local folder=$1 what=$2
    shift 2
    local have expected
    have=$(cd "$folder" && find . -type f | sed 's|^\./||' | sort)
    expected=$(printf '%s\n' "$@" | sort)
    if [ "$have" = "$expected" ]; then
        echo "contents as expected: $what ($(echo "$have" | wc -l) files)"
    else
        diff <(echo "$expected") <(echo "$have") | sed 's/^/  /'
        fail "$what holds other files than expected (< expected, > found)"
    fi
}

# --- Linux tarball
tarball=$out/Trelvane-$version-linux-x86_64.tar.gz
if [ -f "$tarball" ]; then
    tar -C "$work" -xzf "$tarball"
    top=$work/Trelvane-$version-linux-x86_64
    expect_files "$top" "$(basename "$tarball")" README.md DejaVu-LICENSE.txt trelvane-render \
        Trelvane.vst3/Contents/x86_64-linux/Trelvane.so \
        Trelvane.lv2/libTrelvane.so Trelvane.lv2/manifest.ttl Trelvane.lv2/dsp.ttl Trelvane.lv2/ui.ttl
    file "$top/Trelvane.vst3/Contents/x86_64-linux/Trelvane.so" | grep -q "ELF 64-bit LSB shared object, x86-64" \
        || fail "the Linux VST3 module is not an x86-64 shared object"
    [ -x "$top/trelvane-render" ] && "$top/trelvane-render" --help 2>&1 | grep -q "Trelvane" \
        || fail "the packed trelvane-render does not run"
    grep -q "https://quav.audio/plugins/trelvane" "$top/Trelvane.lv2/manifest.ttl" || fail "the LV2 manifest has no Trelvane URI"
else
    fail "no $tarball"
fi

# --- Debian package
deb=$out/trelvane_${version}_amd64.deb
if [ -f "$deb" ]; then
    info=$(dpkg-deb -I "$deb")
    for field in "Package: trelvane" "Version: $version" "Architecture: amd64" "Maintainer: QUAV" "Depends: .*libc6"; do
        grep -qE "^ *$field" <<<"$info" || fail "the .deb's control has no \"$field\""
    done
    contents=$(dpkg-deb --contents "$deb")
    for path in ./usr/bin/trelvane-render ./usr/lib/vst3/Trelvane.vst3/Contents/x86_64-linux/Trelvane.so \
        ./usr/lib/lv2/Trelvane.lv2/manifest.ttl ./usr/lib/lv2/Trelvane.lv2/libTrelvane.so ./usr/share/doc/trelvane/copyright; do
        grep -qE " root/root .* $path\$" <<<"$contents" || fail "the .deb does not hold $path (owned by root)"
    done
    grep -qE "^-rwxr-xr-x .* ./usr/bin/trelvane-render$" <<<"$contents" || fail "/usr/bin/trelvane-render is not 0755 in the .deb"
    [ $status -eq 0 ] && echo "dpkg-deb -I and --contents as expected: $(basename "$deb")"

    if [ "$(id -u)" -ne 0 ]; then
        echo "not root: the dpkg -i / dpkg -r round trip is left out"
    elif dpkg-query -W -f='${Status}' trelvane 2>/dev/null | grep -q "installed"; then
        echo "Trelvane is installed on this machine already: the dpkg -i / dpkg -r round trip is left out"
    else
        # Another apt or dpkg may hold the lock for a while.
        dpkg_retrying() {
            for attempt in $(seq 1 24); do
                dpkg "$@" >"$out/dpkg.log" 2>&1 && return 0
                grep -q "lock" "$out/dpkg.log" || break
                sleep 5
            done
            cat "$out/dpkg.log"
            return 1
        }
        if dpkg_retrying -i "$deb"; then
            echo "installed with dpkg -i"
            [ -f /usr/lib/vst3/Trelvane.vst3/Contents/x86_64-linux/Trelvane.so ] && [ -f /usr/lib/lv2/Trelvane.lv2/manifest.ttl ] \
                || fail "the installed files are not where the package says"
            /usr/bin/trelvane-render --help 2>&1 | grep -q Trelvane || fail "the installed trelvane-render does not run"
            if [ -x "$tools/vst3-validator" ]; then
                # The VST3 where hosts look for it system-wide, loaded and checked.
                if "$tools/vst3-validator" /usr/lib/vst3/Trelvane.vst3 >"$out/validator-installed.log" 2>&1; then
                    echo "the installed VST3 loads: $(grep -E "Result:" "$out/validator-installed.log" | tail -n 1)"
                else
                    tail -n 20 "$out/validator-installed.log"
                    fail "the installed VST3 does not pass the validator"
                fi
            else
                echo "no Linux validator at $tools: the installed VST3 is not loaded"
            fi
            if dpkg_retrying -r trelvane; then
                left=$(ls -d /usr/lib/vst3/Trelvane.vst3 /usr/lib/lv2/Trelvane.lv2 /usr/bin/trelvane-render 2>/dev/null)
                [ -z "$left" ] && echo "removed with dpkg -r, nothing left behind" || fail "dpkg -r left $left"
                dpkg -P trelvane >/dev/null 2>&1
            else
                fail "dpkg -r trelvane"
            fi
        else
            fail "dpkg -i $deb"
        fi
    fi
else
    fail "no $deb"
fi

# --- Windows zip
zipfile=$out/Trelvane-$version-windows-x64.zip
if [ -f "$zipfile" ]; then
    unzip -q "$zipfile" -d "$work"
    top=$work/Trelvane-$version-windows-x64
    expect_files "$top" "$(basename "$zipfile")" INSTALL.txt DejaVu-LICENSE.txt trelvane-render.exe \
        Trelvane.vst3/Contents/x86_64-win/Trelvane.vst3
    file "$top/Trelvane.vst3/Contents/x86_64-win/Trelvane.vst3" | grep -q "PE32+ executable (DLL).*x86-64" \
        || fail "the Windows module is not a 64-bit Windows DLL"
    file "$top/trelvane-render.exe" | grep -q "PE32+ executable (console).*x86-64" \
        || fail "trelvane-render.exe is not a 64-bit Windows console program"
    grep -qF 'C:\Program Files\Common Files\VST3' "$top/INSTALL.txt" || fail "INSTALL.txt does not say where the bundle goes"
elif [ -f "$windows_build/trelvane/Trelvane_artefacts/Release/VST3/Trelvane.vst3/Contents/x86_64-win/Trelvane.vst3" ]; then
    fail "no $zipfile although the Windows build is there"
else
    echo "no Windows build here: the zip was not made"
fi

ls -l "$out"/*.tar.gz "$out"/*.deb "$out"/*.zip 2>/dev/null
[ $status -eq 0 ] && echo "PASSED: packages unpacked and checked"
exit $status
