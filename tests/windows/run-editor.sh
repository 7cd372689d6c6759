#!/usr/bin/env bash
# Opens the Windows plug-in's editor with the SDK's editorhost.exe under Wine
# on a virtual X display and takes a capture of the screen. The window must
# be there at the editor's size and show the editor's pictures and text (a
# capture of many colours, not an empty or one-colour window); the capture
# stays at CAPTURE for a person to look at.
#   run-editor.sh WINDOWS_BUILD TOOLS_FOLDER CAPTURE
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
editorhost=$2/win64/editorhost.exe
capture=$(realpath -m "$3")
[ -f "$editorhost" ] || skip "editorhost.exe is not at $editorhost (the SDK tools are not part of the project)"
for tool in xvfb-run import xwininfo; do
    command -v $tool >/dev/null || skip "$tool is missing (Debian packages xvfb, xauth, imagemagick, x11-utils)"
done
need_wine editor

bundle=$windows_tree/Trelvane_artefacts/Release/VST3/Trelvane.vst3
rm -f "$capture"
# Inside one virtual display: start the host, wait for the editor's window,
# let it draw, take the capture, close the host.
TRELVANE_EDITORHOST=$editorhost TRELVANE_BUNDLE=$(winpath "$bundle") TRELVANE_CAPTURE=$capture \
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    wine "$TRELVANE_EDITORHOST" "$TRELVANE_BUNDLE" >"$TRELVANE_CAPTURE.host.log" 2>&1 &
    host=$!
    for i in $(seq 1 60); do
        sleep 1
        if xwininfo -root -tree 2>/dev/null | grep -qE "[0-9]+x[0-9]+\+" && \
           xwininfo -root -tree | grep -E "\b6[0-9]{2}x5[0-9]{2}\b" >/dev/null; then
            break
        fi
    done
    sleep 3
    xwininfo -root -tree >"$TRELVANE_CAPTURE.windows.txt" 2>&1
    import -window root "$TRELVANE_CAPTURE"
    kill $host 2>/dev/null
    wineserver -k 2>/dev/null
    wait $host 2>/dev/null
    true
'
[ -f "$capture" ] || fail "no capture was taken"
grep -qE "\b65[0-9]x5[4-9][0-9]\b" "$capture.windows.txt" \
    || { cat "$capture.host.log"; sed -n 1,40p "$capture.windows.txt"; fail "no window of the editor's size (650x543) appeared"; }
colours=$(identify -format "%k" "$capture")
[ "$colours" -gt 200 ] || fail "the capture has only $colours colours: the editor did not draw"
echo "PASSED: the editor opened under Wine ($colours colours); capture: $capture"
