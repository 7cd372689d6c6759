#!/usr/bin/env bash
# Makes the three packages from the build trees (scripts/make-packages.sh
# --no-build), unpacks each and checks what it holds (the CLAP in each where
# that build made it); the Debian package's fields and contents with
# dpkg-deb, and a dpkg -i / dpkg -r round trip into a private root (never
# this machine's packages) with the installed VST3 loaded by the Linux
# validator, the installed CLAP's entry found and the renderer run in
# between.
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

# A build made the CLAP where it found clap-juce-extensions; its packages
# must then hold it.
has_clap() {
    grep -q '^TRELVANE_HAVE_CLAP:INTERNAL=ON' "$1/CMakeCache.txt" 2>/dev/null
}
with_clap=0
has_clap "$linux_build" && with_clap=1
linux_clap=()
[ $with_clap -eq 1 ] && linux_clap=(Trelvane.clap)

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
        Trelvane.lv2/libTrelvane.so Trelvane.lv2/manifest.ttl Trelvane.lv2/dsp.ttl Trelvane.lv2/ui.ttl "${linux_clap[@]}"
    if [ $with_clap -eq 1 ]; then
        file "$top/Trelvane.clap" | grep -q "ELF 64-bit LSB shared object, x86-64" || fail "the CLAP is not an x86-64 shared object"
    fi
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
        ./usr/lib/lv2/Trelvane.lv2/manifest.ttl ./usr/lib/lv2/Trelvane.lv2/libTrelvane.so ./usr/share/doc/trelvane/copyright \
        ${linux_clap:+./usr/lib/clap/Trelvane.clap}; do
        grep -qE " root/root .* $path\$" <<<"$contents" || fail "the .deb does not hold $path (owned by root)"
    done
    grep -qE "^-rwxr-xr-x .* ./usr/bin/trelvane-render$" <<<"$contents" || fail "/usr/bin/trelvane-render is not 0755 in the .deb"
    [ $status -eq 0 ] && echo "dpkg-deb -I and --contents as expected: $(basename "$deb")"

    # Installed and removed by dpkg in a root of its own (its own database
    # under it): the machine's packages are never touched. The package has
    # no maintainer scripts, so nothing runs inside that root; its library
    # dependencies are the machine's, which the programs then load.
    scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -vxE '|control|md5sums|conffiles')
    [ -z "$scripts" ] || fail "the .deb has maintainer scripts ($scripts), which this test does not run"
    system_database=$(md5sum /var/lib/dpkg/status 2>/dev/null)
    private=$out/dpkg-root
    rm -rf "$private"
    mkdir -p "$private/var/lib/dpkg/info" "$private/var/lib/dpkg/updates" "$private/var/lib/dpkg/triggers"
    : >"$private/var/lib/dpkg/status"
    : >"$private/var/lib/dpkg/available"
    # Not as root, dpkg's ownership changes fail: fakeroot pretends them.
    as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v fakeroot >/dev/null || { echo "SKIPPED: not root and no fakeroot (Debian package fakeroot) for dpkg --root"; exit 77; }
        as_root=(fakeroot)
    fi
    private_dpkg() {
        "${as_root[@]}" dpkg --root="$private" --log=/dev/null --force-not-root --force-depends --force-script-chrootless "$@" \
            >"$out/dpkg.log" 2>&1 || { cat "$out/dpkg.log"; return 1; }
    }
    installed_files=(/usr/bin/trelvane-render /usr/lib/vst3/Trelvane.vst3/Contents/x86_64-linux/Trelvane.so
        /usr/lib/lv2/Trelvane.lv2/manifest.ttl /usr/lib/lv2/Trelvane.lv2/libTrelvane.so /usr/share/doc/trelvane/copyright)
    [ $with_clap -eq 1 ] && installed_files+=(/usr/lib/clap/Trelvane.clap)
    if private_dpkg -i "$deb"; then
        echo "installed with dpkg --root=$private -i"
        for path in "${installed_files[@]}"; do
            [ -f "$private$path" ] || fail "dpkg -i did not install $path"
        done
        dpkg --root="$private" -s trelvane 2>/dev/null | grep -q "^Status: install ok installed" \
            || fail "the private dpkg database does not list trelvane as installed"
        "$private/usr/bin/trelvane-render" --help 2>&1 | grep -q Trelvane || fail "the installed trelvane-render does not run"
        if [ -x "$tools/vst3-validator" ]; then
            # The installed VST3, at the path hosts read system-wide (under
            # the private root), loaded and checked.
            if "$tools/vst3-validator" "$private/usr/lib/vst3/Trelvane.vst3" >"$out/validator-installed.log" 2>&1; then
                echo "the installed VST3 loads: $(grep -E "Result:" "$out/validator-installed.log" | tail -n 1)"
            else
                tail -n 20 "$out/validator-installed.log"
                fail "the installed VST3 does not pass the validator"
            fi
        else
            echo "no Linux validator at $tools: the installed VST3 is not loaded"
        fi
        if [ $with_clap -eq 1 ]; then
            # A CLAP host's first step: the module's clap_entry.
            python3 - "$private/usr/lib/clap/Trelvane.clap" <<'PY' || fail "the installed CLAP does not give a clap_entry"
import ctypes, sys
module = ctypes.CDLL(sys.argv[1])
entry = ctypes.c_void_p.in_dll(module, "clap_entry")
print("the installed CLAP loads and has its clap_entry")
PY
        fi
        if private_dpkg -r trelvane && private_dpkg -P trelvane; then
            left=$(cd "$private" && find usr -type f 2>/dev/null)
            dpkg --root="$private" -s trelvane >/dev/null 2>&1 && fail "the private database still lists trelvane"
            [ -z "$left" ] && echo "removed and purged with dpkg --root, nothing left behind" || fail "dpkg -r left $left"
        else
            fail "dpkg -r trelvane"
        fi
    else
        fail "dpkg --root=$private -i $deb"
    fi
    [ "$(md5sum /var/lib/dpkg/status 2>/dev/null)" = "$system_database" ] || fail "the machine's dpkg database changed"
else
    fail "no $deb"
fi

# --- Windows zip
zipfile=$out/Trelvane-$version-windows-x64.zip
if [ -f "$zipfile" ]; then
    unzip -q "$zipfile" -d "$work"
    top=$work/Trelvane-$version-windows-x64
    windows_clap=()
    has_clap "$windows_build/trelvane" && windows_clap=(Trelvane.clap)
    expect_files "$top" "$(basename "$zipfile")" INSTALL.txt DejaVu-LICENSE.txt trelvane-render.exe \
        Trelvane.vst3/Contents/x86_64-win/Trelvane.vst3 "${windows_clap[@]}"
    if [ ${#windows_clap[@]} -eq 1 ]; then
        file "$top/Trelvane.clap" | grep -q "PE32+ executable (DLL).*x86-64" || fail "the Windows CLAP is not a 64-bit Windows DLL"
        exports=$(x86_64-w64-mingw32-objdump -p "$top/Trelvane.clap")
        grep -qw clap_entry <<<"$exports" || fail "the Windows CLAP does not export clap_entry"
        grep -qF 'Common Files\CLAP' "$top/INSTALL.txt" || fail "INSTALL.txt does not say where the CLAP goes"
    else
        grep -q "no CLAP plug-in" "$top/INSTALL.txt" || fail "INSTALL.txt does not say that the zip has no CLAP"
    fi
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
