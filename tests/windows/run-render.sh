#!/usr/bin/env bash
# trelvane-render.exe under Wine against the Linux trelvane-render on this
# same processor: the demo and a set of settings (programs, parameter sets,
# block sizes, a saved state, WAV and AIFF input) must give identical files,
# byte for byte; a state saved by either loads in the other. A FLAC input is
# refused on Windows with a message that names what is missing.
#   run-render.sh WINDOWS_BUILD LINUX_RENDER LINUX_DEMO_SIGNAL
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
linux_render=$(realpath "$2")
linux_demo=$(realpath "$3")
need_wine

render_exe=$windows_tree/tools/render/trelvane-render.exe
demo_exe=$windows_tree/tools/render/trelvane-demo-signal.exe
work=$windows_build/render-test
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

"$linux_demo" demo-in.wav >/dev/null || fail "the Linux demo signal"
wine "$demo_exe" "$(winpath demo-in-windows.wav)" >/dev/null 2>&1 || fail "trelvane-demo-signal.exe"
cmp -s demo-in.wav demo-in-windows.wav || fail "the demo signal written on Windows differs from Linux's"
echo "same: demo signal (Linux and Windows)"

# A one-second 24-bit AIFF of two different tones, for the AIFF reader.
python3 - <<'PY' 2>/dev/null || fail "writing the AIFF input"
import aifc, math, struct
with aifc.open("tones.aiff", "wb") as f:
    f.setnchannels(2); f.setsampwidth(3); f.setframerate(44100)
    frames = bytearray()
    for i in range(44100):
        for freq, amp in ((220.0, 0.5), (3300.0, 0.3)):
            v = int(round(amp * math.sin(2 * math.pi * freq * i / 44100) * 8388607))
            frames += struct.pack(">i", v)[1:]
    f.writeframes(bytes(frames))
PY

demo_settings="--set type1=0.5 --set freq1=0.5 --set angle1=0.1 --set type5=0.1111111 --set freq5=0.7 --set gain5=0.8 --set angle5=0.9"
many_settings="--set gain1=0.83 --set freq1=0.21 --set width1=0.7 --set angle1=0.05 --set type1=0.1428571
 --set gain2=0.2 --set freq2=0.44 --set width2=0.1 --set angle2=0.95 --set type2=0.2 --set level2=0.7
 --set gain3=0.66 --set freq3=0.6 --set type3=0.125 --set angle3=0.5 --set bypass4=1
 --set gain5=0.1 --set freq5=0.9 --set type5=1 --set solo5=0"
# NAME|INPUT|ARGUMENTS
cases=(
    "demo|demo-in.wav|$demo_settings"
    "defaults|demo-in.wav|"
    "program-3|demo-in.wav|--program 3"
    "program-7-blocks-64|demo-in.wav|--program 7 --block 64"
    "many-settings-blocks-1000|demo-in.wav|$many_settings --block 1000"
    "solo-band-2|demo-in.wav|--program 5 --set solo2=1 --block 17"
    "aiff-input|tones.aiff|$many_settings"
    "aiff-program-9|tones.aiff|--program 9 --block 4096"
)

status=0
for entry in "${cases[@]}"; do
    IFS='|' read -r name input arguments <<<"$entry"
    # shellcheck disable=SC2086
    "$linux_render" "$input" "linux-$name.wav" $arguments --save-state "linux-$name.state" 2>/dev/null \
        || { echo "FAILED: Linux render $name"; status=1; continue; }
    # shellcheck disable=SC2086
    wine "$render_exe" "$(winpath "$input")" "$(winpath "windows-$name.wav")" $arguments \
        --save-state "$(winpath "windows-$name.state")" >/dev/null 2>"windows-$name.log" \
        || { cat "windows-$name.log"; echo "FAILED: Windows render $name"; status=1; continue; }
    if cmp -s "linux-$name.wav" "windows-$name.wav" && cmp -s "linux-$name.state" "windows-$name.state"; then
        echo "identical: $name ($(stat -c %s "linux-$name.wav") bytes of audio, and the saved state)"
    else
        cmp "linux-$name.wav" "windows-$name.wav" | head -n 1
        cmp "linux-$name.state" "windows-$name.state" | head -n 1
        echo "FAILED: $name differs between Linux and Windows"
        status=1
    fi
done

# A state saved on Linux renders the same on Windows, and back.
wine "$render_exe" "$(winpath demo-in.wav)" "$(winpath windows-from-linux-state.wav)" \
    --state "$(winpath linux-many-settings-blocks-1000.state)" --block 1000 >/dev/null 2>&1 \
    && cmp -s windows-from-linux-state.wav linux-many-settings-blocks-1000.wav \
    && echo "identical: Linux's saved state rendered on Windows" \
    || { echo "FAILED: Linux's saved state on Windows"; status=1; }
"$linux_render" demo-in.wav linux-from-windows-state.wav --state windows-program-7-blocks-64.state --block 64 2>/dev/null \
    && cmp -s linux-from-windows-state.wav windows-program-7-blocks-64.wav \
    && echo "identical: Windows' saved state rendered on Linux" \
    || { echo "FAILED: Windows' saved state on Linux"; status=1; }

# The Windows file handling: the input named in other letters is the same
# file (Windows' names do not tell case apart), refused, and left as it was;
# an existing output is replaced.
cp demo-in.wav same.wav
if wine "$render_exe" "$(winpath same.wav)" "$(winpath SAME.WAV)" >/dev/null 2>same.log; then
    echo "FAILED: rendering a file onto itself (named SAME.WAV) was not refused"; status=1
elif ! grep -q "the same file" same.log || ! cmp -s same.wav demo-in.wav; then
    cat same.log; echo "FAILED: rendering onto the input"; status=1
else
    echo "refused as expected: rendering same.wav onto SAME.WAV"
fi
wine "$render_exe" "$(winpath demo-in.wav)" "$(winpath linux-demo.wav)" >/dev/null 2>&1 \
    && cmp -s linux-demo.wav linux-defaults.wav && ! ls .trelvane-* >/dev/null 2>&1 \
    && echo "replaced as expected: an existing output, no temporary file left" \
    || { echo "FAILED: replacing an existing output on Windows"; status=1; }
# Names beyond ASCII, as typed (the system keeps arguments in UTF-16).
wide_name="mixé 🎚.wav"
wine "$render_exe" "$(winpath demo-in.wav)" "$(winpath "$wide_name")" >/dev/null 2>wide-name.log \
    && cmp -s "$wide_name" linux-defaults.wav \
    && echo "written as expected: $wide_name" \
    || { cat wide-name.log; echo "FAILED: rendering to $wide_name"; status=1; }

# The Windows file handling, as the Linux renderer's tests check it: every
# case starts in a fresh folder; a refusal is one line, a non-zero exit, and
# every entry of the folder as it was (name, inode, mode, bytes).
snapshot() {
    find . -mindepth 1 -printf '%p %i %m %y %s\n' | sort
    find . -type f -exec md5sum {} + | sort
}
# Makes the folder of a case: in.wav, an earlier output, a saved state, a
# hard link of the input, a link to it, a folder.
prepare_safety() {
    rm -rf "$work/safety"
    mkdir -p "$work/safety"
    cd "$work/safety" || exit 1
    cp ../demo-in.wav in.wav
    printf 'an earlier output' >earlier.wav
    cp ../linux-program-3.state good.state
    ln in.wav hard-in.wav
    ln -s in.wav link-to-in.wav
    mkdir folder
}
# NAME|ARGUMENTS (relative to the case's folder; Z: paths made by winpath)|WORDS
refusals=(
    "output is the input|in.wav in.wav|the same file"
    "output is the input in other letters|in.wav IN.WAV|the same file"
    "output is the input by its full path|in.wav @in.wav|the same file"
    "output is a hard link of the input|in.wav hard-in.wav|the same file"
    "output is a link to the input|in.wav link-to-in.wav|the same file"
    "input is a link to the output|link-to-in.wav in.wav|the same file"
    "--save-state is the input|in.wav earlier.wav --save-state in.wav|the same file"
    "--save-state is the output|in.wav earlier.wav --save-state EARLIER.wav|the same file"
    "--save-state is the output not there yet|in.wav new.wav --save-state ./new.wav|the same file"
    "output is the --state file|in.wav good.state --state good.state|the same file"
    "output is the device NUL|in.wav NUL|device"
    "output is NUL by its full path|in.wav @NUL|device"
    "output is a folder|in.wav folder|is a folder"
    "--save-state is a hard link of the input|in.wav earlier.wav --save-state hard-in.wav|the same file"
    "output has two names|../demo-in.wav in.wav|2 names (hard links)"
    "output's folder is missing|in.wav missing/out.wav|folder cannot be found"
    "--save-state is the output not there yet, with a trailing dot|in.wav new.wav --save-state new.wav.|the same file"
    "output not there yet is --save-state, with a trailing dot|in.wav new.wav. --save-state new.wav|the same file"
    "--save-state is the output not there yet, with a trailing space|in.wav new.wav --save-state new.wav{space}|the same file"
    "output not there yet is --save-state, with a trailing space|in.wav new.wav{space} --save-state new.wav|the same file"
    "output is a stream of a file|in.wav earlier.wav:audio|stream"
    "output is the main stream of a file not there yet|in.wav new.wav::\$DATA|stream"
)
for entry in "${refusals[@]}"; do
    IFS='|' read -r name arguments words <<<"$entry"
    prepare_safety
    before=$(snapshot)
    windows_arguments=()
    named=""
    for argument in $arguments; do
        # "@x": x by its full Windows path, Z:\..., which the message must
        # show as typed (not with every backslash doubled).
        if [ "${argument:0:1}" = "@" ]; then
            argument=$(winpath "${argument:1}")
            named=$argument
        fi
        # Spaces split the arguments here; "{space}" stands for one inside.
        windows_arguments+=("${argument//\{space\}/ }")
    done
    wine "$render_exe" "${windows_arguments[@]}" >/dev/null 2>refusal.log
    refusal_status=$?
    message=$(tr -d '\r' <refusal.log)
    rm refusal.log
    if [ $refusal_status -eq 0 ]; then
        echo "FAILED: $name: not refused"; status=1
    elif [ "$(printf '%s\n' "$message" | wc -l)" -ne 1 ] || ! grep -qF "$words" <<<"$message"; then
        echo "$message"; echo "FAILED: $name: the refusal is not one line saying \"$words\""; status=1
    elif [ -n "$named" ] && ! grep -qF -- ": $named" <<<"$message"; then
        echo "$message"; echo "FAILED: $name: the message does not name $named as typed"; status=1
    elif [ "$(snapshot)" != "$before" ]; then
        diff <(echo "$before") <(snapshot); echo "FAILED: $name: a file changed"; status=1
    else
        echo "refused as expected, nothing touched: $name ($message)"
    fi
done
cd "$work" || exit 1

# Reading a state and saving over it is an update in place.
prepare_safety
cp ../linux-demo.state update.state
if wine "$render_exe" in.wav updated.wav --state update.state --set gain2=0.9 --save-state update.state >/dev/null 2>update.log \
    && "$linux_render" in.wav linux-updated.wav --state ../linux-demo.state --set gain2=0.9 --save-state linux-update.state 2>/dev/null \
    && cmp -s update.state linux-update.state && cmp -s updated.wav linux-updated.wav; then
    echo "updated in place as expected: --state X --save-state X"
else
    cat update.log; echo "FAILED: --state X --save-state X should update X as on Linux"; status=1
fi

# Written through a link to its target; an existing file keeps being
# read-only (Wine keeps that attribute as the file's write permission).
prepare_safety
printf 'earlier' >target.wav
ln -s target.wav link-out.wav
printf 'earlier' >readonly.wav
chmod a-w readonly.wav
if wine "$render_exe" in.wav link-out.wav >/dev/null 2>link.log && [ -L link-out.wav ] \
    && cmp -s target.wav ../linux-defaults.wav; then
    echo "written through the link as expected: link-out.wav is still a link, target.wav has the render"
else
    cat link.log; echo "FAILED: an output that is a link should stay one and its target get the audio"; status=1
fi
if wine "$render_exe" in.wav readonly.wav >/dev/null 2>readonly.log && cmp -s readonly.wav ../linux-defaults.wav \
    && [ -z "$(find readonly.wav -perm /222)" ]; then
    echo "replaced and still read-only as expected: readonly.wav"
else
    cat readonly.log; ls -l readonly.wav; echo "FAILED: a read-only output should be replaced and stay read-only"; status=1
fi
chmod u+w readonly.wav
# Hidden and read-only together, as Windows keeps them (attrib shows them;
# Wine keeps "hidden" in an extended attribute); a new file gets neither.
cp earlier.wav hidden.wav
wine cmd /c attrib +h hidden.wav >/dev/null 2>&1 && wine cmd /c attrib +r hidden.wav >/dev/null 2>&1
attributes() { wine cmd /c attrib "$1" 2>/dev/null | tr -d '\r' | cut -c1-12; }
if [ "$(attributes hidden.wav | tr -cd 'HR')" != "HR" ]; then
    echo "FAILED: attrib cannot set hidden and read-only here"; status=1
elif wine "$render_exe" in.wav hidden.wav >/dev/null 2>hidden.log && cmp -s hidden.wav ../linux-defaults.wav \
    && [ "$(attributes hidden.wav | tr -cd 'HR')" = "HR" ] && wine "$render_exe" in.wav fresh.wav >/dev/null 2>&1 \
    && [ -z "$(attributes fresh.wav | tr -cd 'HR')" ]; then
    echo "replaced and still hidden and read-only as expected: hidden.wav ($(attributes hidden.wav | tr -s ' '))"
else
    cat hidden.log; attributes hidden.wav; echo "FAILED: a hidden read-only output should keep both attributes"; status=1
fi
chmod u+w hidden.wav
[ -z "$(ls -A . | grep '^\.trelvane-')" ] || { ls -A; echo "FAILED: a temporary file was left"; status=1; }

# Ctrl-C during a render (Wine hands SIGINT to the console handlers as
# Ctrl-C): the temporary file goes, the earlier output stays. A render block
# by block of one sample takes long enough to be caught writing. Also in a
# folder whose name has a character beyond the Basic Multilingual Plane (two
# UTF-16 units), reached as the current folder, so that the handler's copy of
# the path is longer in UTF-16 than in characters.
for folder in . "mixes 🎚"; do
    prepare_safety
    mkdir -p "$folder"
    [ "$folder" = . ] || cp in.wav earlier.wav "$folder/"
    cd "$folder" || exit 1
    wine "$render_exe" in.wav earlier.wav --block 1 >/dev/null 2>interrupted.log &
    render_pid=$!
    for _ in $(seq 1 300); do
        ls -A | grep -q '^\.trelvane-.*\.partial$' && break
        sleep 0.1
    done
    partial=$(ls -A | grep '^\.trelvane-.*\.partial$')
    sleep 0.5
    kill -INT $render_pid 2>/dev/null
    wait $render_pid
    if [ -z "$partial" ]; then
        cat interrupted.log; echo "FAILED: no temporary file was seen during the render in $folder"; status=1
    elif [ -n "$(ls -A | grep '^\.trelvane-')" ] || [ "$(cat earlier.wav)" != "an earlier output" ]; then
        ls -A; echo "FAILED: Ctrl-C should stop the render in $folder, remove $partial and leave earlier.wav"; status=1
    else
        # (Wine ends the process with exit status 0 there; Windows with 0xC000013A.)
        echo "interrupted as expected in folder $folder: $partial removed, the earlier output kept"
    fi
    cd "$work" || exit 1
done

# FLAC: not in the Windows build, and it says so.
printf 'fLaC\0\0\0\042' >input.flac
head -c 64 /dev/zero >>input.flac
wine "$render_exe" "$(winpath input.flac)" "$(winpath flac-out.wav)" >/dev/null 2>flac.log
flac_status=$?
if [ $flac_status -ne 0 ] && grep -q "no FLAC decoder" flac.log && grep -q "libFLAC" flac.log && [ ! -e flac-out.wav ]; then
    echo "refused as expected: $(tr -d '\r' <flac.log)"
else
    cat flac.log
    echo "FAILED: a FLAC input on Windows (exit $flac_status) should be refused naming the missing decoder"
    status=1
fi

[ $status -eq 0 ] && echo "PASSED: trelvane-render.exe gives the Linux renderer's files, bit for bit"
exit $status
