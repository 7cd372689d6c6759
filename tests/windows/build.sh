#!/usr/bin/env bash
# The Windows cross-build, as a test: scripts/build-windows.sh into
# BUILD_FOLDER (the other Windows tests run what it built), then the checks
# that what it built is a Windows x64 build that needs only Windows' own DLLs.
#   build.sh BUILD_FOLDER
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

# Two jobs: CTest may run other tests beside this one.
# Without the benchmark, which the tests do not run.
TRELVANE_JOBS=2 TRELVANE_WINDOWS_BENCH=0 "$here/../../scripts/build-windows.sh" "$windows_build"
status=$?
[ $status -eq 77 ] && exit 77
[ $status -eq 0 ] || fail "the Windows cross-build"

bundle=$windows_tree/Trelvane_artefacts/Release/VST3/Trelvane.vst3
module=$bundle/Contents/x86_64-win/Trelvane.vst3
[ -f "$module" ] || fail "no module at $module"
for binary in "$module" "$windows_tree/tools/render/trelvane-render.exe"; do
    file "$binary" | grep -q "PE32+ executable.*x86-64" || fail "$binary is not a 64-bit Windows program: $(file -b "$binary")"
    # Only DLLs that every Windows has: no mingw runtime, no libpng.
    dlls=$(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    for dll in $dlls; do
        case "$dll" in
            kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll|oleaut32.dll|comdlg32.dll|imm32.dll|\
            shlwapi.dll|version.dll|winmm.dll|wininet.dll|ws2_32.dll|wsock32.dll|rpcrt4.dll|msvcrt.dll|\
            comctl32.dll|dwmapi.dll|uxtheme.dll|opengl32.dll|crypt32.dll|iphlpapi.dll|setupapi.dll|dxgi.dll|\
            api-ms-win-*.dll) ;;
            *) fail "$(basename "$binary") needs $dll, which Windows does not bring" ;;
        esac
    done
done
exports=$(x86_64-w64-mingw32-objdump -p "$module" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')
for symbol in GetPluginFactory InitDll ExitDll; do
    grep -qw "$symbol" <<<"$exports" || fail "the module does not export $symbol"
done
# The version resource: product, vendor and version, as Windows shows them.
python3 - "$module" <<'PY' || fail "the module's version resource"
import sys
data = open(sys.argv[1], "rb").read()
for key, value in (("ProductName", "Trelvane"), ("CompanyName", "QUAV"),
                   ("ProductVersion", "1.0.8"), ("FileVersion", "1.0.8")):
    # Each entry is its key and then its value, both UTF-16, a few bytes apart.
    at = data.find(key.encode("utf-16-le"))
    if at < 0 or value.encode("utf-16-le") not in data[at:at + 4 * len(key) + 16]:
        sys.exit(f"the version resource has no {key} {value}")
print("version resource: Trelvane by QUAV, 1.0.8")
PY
echo "PASSED: Windows x64 build in $windows_build"
