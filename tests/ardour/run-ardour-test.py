#!/usr/bin/env python3
"""Trelvane in a real DAW: headless Ardour 7 (ardour7-lua) on its own
"None (Dummy)" audio backend (no audio server, no device), for one plug-in
format.

  run-ardour-test.py VST3|LV2 BUNDLE TRELVANE_RENDER WORK_FOLDER

1. Ardour is given the plug-in the way a user gives it: the VST3 bundle copied
   into ~/.vst3 and indexed by Ardour's own VST3 scanner, the LV2 bundle found
   through LV2_PATH. ~ is a fresh folder of this run, never the user's home.
2. A first Ardour process creates a session with a stereo track, inserts a
   tap that plays a known signal, Trelvane, and a second tap, sets a few of
   Trelvane's values, automates a frequency change during playback, saves,
   and records what goes into and comes out of the plug-in.
3. A second Ardour process reopens the session. Every
   one of the forty values must come back; the recording it makes must match
   trelvane-render given the same input, the same settings and the same
   change (--change, at the sample where the plug-in receives it).

Exit status: 0 passed, 1 failed, 77 skipped (Ardour not installed).
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ARDOUR_LIB = "/usr/lib/ardour7"
VST3_SCANNER = os.path.join(ARDOUR_LIB, "ardour-vst3-scanner")
RATE = 48000
PERIOD = 1024
FRAMES = 72000  # recorded per channel, as in the tap

# A few values set in the first process (normalised, as a host sends them):
# a low shelf lifted on the left-leaning axis, a steep notch, a band switched
# off although set loud, and a quieter fifth band.
SETTINGS = {
    "type1": 0.125, "gain1": 0.8, "freq1": 0.35, "angle1": 0.2,
    "type3": 0.2, "freq3": 0.55, "width3": 0.9,
    "gain4": 1.0, "bypass4": 1.0,
    "level5": 0.4,
}

# Automated during playback: band 1's frequency steps from 0.35 to 0.7 at a
# sample inside one of the engine's periods (35 * 1024 + 260), not on an
# update point of the glide (every 8 samples).
CHANGES = [(36100, "freq1", 0.7)]

# Where the plug-in in Ardour 7.3 receives an automation change, as measured
# (both are checked below, so a host that delivers elsewhere fails):
# - LV2: on its sample. Ardour splits the period at the automation point and
#   runs the plug-in on the two parts, each with the value that holds there.
# - VST3: at the start of the period that holds it. Ardour runs the plug-in
#   on the whole period and hands the change over with it, and the
#   framework's VST3 wrapper applies every parameter change it is handed at
#   the start of the block (the last value queued, whatever its offset).
# The renderer is given each change at that sample (--change splits its
# blocks there).
DELIVERED_AT = {
    "LV2": lambda sample: sample,
    "VST3": lambda sample: sample - sample % PERIOD,
}


def expected_values():
    """The forty values a reopened session must hold, in parameter order."""
    freq = [0.1, 0.3, 0.5, 0.7, 0.9]
    values = []
    for band in range(5):
        n = str(band + 1)
        for kind, default in (("gain", 0.5), ("freq", freq[band]), ("width", 0.5),
                              ("angle", freq[band]), ("level", 0.5), ("type", 1.0 / 7.0),
                              ("bypass", 0.0), ("solo", 0.0)):
            values.append((kind + n, SETTINGS.get(kind + n, default)))
    return values


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(77)


def fail(reason):
    print("FAILED: " + reason)
    sys.exit(1)


def write_wav(path, stereo):
    """A 32-bit float stereo WAV of an array shaped (2, n)."""
    frames = stereo.T.astype("<f4").tobytes()
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 24 + 8 + len(frames)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 3, 2, RATE, RATE * 8, 8, 32))
        f.write(b"data" + struct.pack("<I", len(frames)) + frames)


def read_wav(path):
    """The samples of a 32-bit float WAV as (channels, n)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, channels = 12, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            tag, channels = struct.unpack("<HH", body[:4])
            bits = struct.unpack("<H", body[14:16])[0]
            if bits != 32 or tag not in (3, 0xFFFE):
                fail("trelvane-render wrote a WAV that is not 32-bit float")
        elif chunk == b"data":
            return np.frombuffer(body, dtype="<f4").reshape(-1, channels).T
        pos += 8 + size + (size & 1)
    fail("no audio in " + path)


def run_ardour(mode, env, session, results, log_folder):
    """Runs one Ardour process of the test, once: a failure is a failure."""
    env = dict(env, TRELVANE_MODE=mode, TRELVANE_SESSION=session, TRELVANE_RESULTS=results,
               TRELVANE_RATE=str(RATE), TRELVANE_PERIOD=str(PERIOD),
               TRELVANE_SETTINGS=" ".join("%s=%r" % kv for kv in SETTINGS.items()),
               TRELVANE_CHANGES=" ".join("%d:%s=%r" % change for change in CHANGES))
    started = time.monotonic()
    try:
        done = subprocess.run(["ardour7-lua", os.path.join(HERE, "trelvane-session.lua")],
                              env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=180, text=True, errors="replace")
    except subprocess.TimeoutExpired:
        fail("Ardour (%s) did not finish within 180 s" % mode)
    seconds = time.monotonic() - started
    with open(os.path.join(log_folder, "ardour-%s.log" % mode), "w") as f:
        f.write(done.stdout)
    lines = [l for l in done.stdout.splitlines() if l.startswith("TRELVANE-") and not l.startswith("TRELVANE-STEP")]
    if not lines or lines[-1] != "TRELVANE-DONE":
        print(done.stdout[-3000:])
        fail("Ardour (%s): %s" % (mode, lines[-1] if lines else "exit %d, no result" % done.returncode))
    print("Ardour %s: done in %.1f s" % (mode, seconds))


def compare_values(values, which):
    wrong = []
    for pid in which:
        want = dict(expected_values())[pid]
        got = values.get(pid, "missing")
        # Values travel as 32-bit floats in both formats.
        if got == "missing" or np.float32(float(got)) != np.float32(want):
            wrong.append("%s=%s (want %.9g)" % (pid, got, want))
    return wrong


def decode_framework_base64(text):
    """The framework's own base-64 form of a memory block: "size.chars", six
    bits per character, least significant bit first."""
    size, chars = text.split(".", 1)
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    data = bytearray(int(size))
    bit = 0
    for c in chars:
        value = alphabet.find(c)
        if value < 0:
            continue
        for b in range(6):
            if (value >> b) & 1 and (bit + b) // 8 < len(data):
                data[(bit + b) // 8] |= 1 << ((bit + b) % 8)
        bit += 6
    return bytes(data)


def values_in_lv2_preset(home, mode):
    """The forty values in the state Ardour saved from the plug-in as a user
    preset: the LV2 state property holds the plug-in's saved block (the
    framework's binary XML: magic, length, text)."""
    import glob
    import re
    import xml.etree.ElementTree as ET
    files = glob.glob(os.path.join(home, ".lv2", "*", "trelvane-%s.ttl" % mode))
    if len(files) != 1:
        return None
    with open(files[0]) as f:
        match = re.search(r'<https://quav\.audio/plugins/trelvane:StateString>\s+"([^"]+)"', f.read())
    if not match:
        return None
    block = decode_framework_base64(match.group(1))
    if struct.unpack("<I", block[:4])[0] != 0x21324356:
        return None
    length = struct.unpack("<I", block[4:8])[0]
    element = ET.fromstring(block[8:8 + length].rstrip(b"\0").decode("utf-8"))
    return dict(element.attrib)


def check_values(results, home, fmt, mode, what):
    with open(os.path.join(results, "values.txt")) as f:
        shown = dict(line.split() for line in f if line.strip())
    all_ids = [pid for pid, _ in expected_values()]
    if fmt == "VST3":
        # Ardour asks the VST3 for each value.
        wrong = compare_values(shown, all_ids)
        print("%s: %d of 40 values back (as Ardour shows them)" % (what, 40 - len(wrong)))
        return wrong

    # Ardour's controls for LV2 parameters show what Ardour sent, nothing
    # the plug-in reports: 0 for the others, and 0 for all after reopening.
    # Recorded, not required; the plug-in's own values are.
    shown_right = 40 - len(compare_values(shown, all_ids))
    held = values_in_lv2_preset(home, mode)
    if held is None:
        return ["no state in the preset Ardour saved"]
    wrong = compare_values(held, all_ids)
    print("%s: %d of 40 values back (in the plug-in's state as Ardour saves it); Ardour's controls show %d of 40"
          % (what, 40 - len(wrong), shown_right))
    if mode == "create":
        wrong += ["shown by Ardour: " + w for w in compare_values(shown, list(SETTINGS))]
    return wrong


def check_audio(results, render, fmt, what):
    raw_in = np.fromfile(os.path.join(results, "input.f32"), dtype="<f4").reshape(2, FRAMES)
    raw_out = np.fromfile(os.path.join(results, "output.f32"), dtype="<f4").reshape(2, FRAMES)
    if np.abs(raw_in).max() < 0.1:
        return ["the tap before the plug-in recorded no signal"]

    wav_in = os.path.join(results, "input.wav")
    write_wav(wav_in, raw_in)

    def render_with_changes_at(deliver, name):
        wav_out = os.path.join(results, name)
        command = [render, wav_in, wav_out, "--block", str(PERIOD)]
        for pid, value in SETTINGS.items():
            command += ["--set", "%s=%r" % (pid, value)]
        for sample, pid, value in CHANGES:
            command += ["--change", "%r:%s=%r" % (deliver(sample) / RATE, pid, value)]
        subprocess.run(command, check=True)
        return read_wav(wav_out)

    rendered = render_with_changes_at(DELIVERED_AT[fmt], "render.wav")
    other_fmt = "VST3" if fmt == "LV2" else "LV2"
    delivered_elsewhere = render_with_changes_at(DELIVERED_AT[other_fmt], "render-elsewhere.wav")
    elsewhere = float(np.abs(raw_out - delivered_elsewhere).max())
    print("%s: the change rendered where the %s receives it (sample %s instead of %s) differs by %.3g"
          % (what, other_fmt, ", ".join(str(DELIVERED_AT[other_fmt](s)) for s, _, _ in CHANGES),
             ", ".join(str(DELIVERED_AT[fmt](s)) for s, _, _ in CHANGES), elsewhere))

    difference = float(np.abs(raw_out - rendered).max())
    effect = float(np.abs(rendered - raw_in).max())
    print("%s: largest difference from trelvane-render %.3g (%.1f dBFS); the settings change the signal by up to %.3g"
          % (what, difference, 20 * np.log10(max(difference, 1e-30)), effect))
    problems = []
    # Not bit for bit: the plug-in in Ardour ran on silence until the
    # transport started, and the tiny anti-denormal offset it adds leaves
    # traces in its filters that the fresh offline render does not have. Any
    # wrong value shows orders of magnitude above this.
    if difference > 1e-6:
        problems.append("Ardour's output differs from trelvane-render by %.3g" % difference)
    if effect < 1e-2:
        problems.append("the settings did not change the signal (the comparison means nothing)")
    if elsewhere < 1e-3:
        problems.append("the automated change does not show where it lands (the comparison means nothing)")
    return problems


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ("VST3", "LV2"):
        print(__doc__)
        sys.exit(2)
    fmt, bundle, render, work = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3], sys.argv[4]

    missing = [tool for tool in ("ardour7-lua",) if shutil.which(tool) is None]
    if fmt == "VST3" and not os.access(VST3_SCANNER, os.X_OK):
        missing.append(VST3_SCANNER)
    if missing:
        skip("not installed: %s (Debian package ardour; scripts/install-deps.sh installs it)"
             % ", ".join(missing))
    if not os.path.isdir(bundle):
        fail("no bundle at " + bundle)

    os.makedirs(work, exist_ok=True)
    run = tempfile.mkdtemp(prefix=fmt.lower() + "-", dir=work)
    home = os.path.join(run, "home")
    scripts = os.path.join(home, ".config", "ardour7", "scripts")
    os.makedirs(scripts)
    shutil.copy(os.path.join(HERE, "trelvane-test-tap.lua"), scripts)
    env = dict(os.environ, HOME=home,
               XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               TRELVANE_FORMAT=fmt)
    env.pop("DISPLAY", None)

    if fmt == "VST3":
        installed = os.path.join(home, ".vst3", os.path.basename(bundle))
        shutil.copytree(bundle, installed)
        # Ardour takes a scan result only if the file is newer than the module,
        # to the second.
        time.sleep(1.1)
        scan_env = dict(env, LD_LIBRARY_PATH=ARDOUR_LIB)
        scan = subprocess.run([VST3_SCANNER, "-f", installed], env=scan_env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
        if scan.returncode != 0:
            print(scan.stdout[-2000:])
            fail("Ardour's VST3 scanner refused the bundle")
        # No LV2 plug-ins at all: the run depends on nothing installed on the
        # machine but Ardour (with the system's, Ardour also loads a synth to
        # audition MIDI with).
        env["LV2_PATH"] = os.path.join(run, "no-lv2")
        os.makedirs(env["LV2_PATH"])
    else:
        env["LV2_PATH"] = os.path.dirname(bundle)

    session = os.path.join(run, "session-" + fmt.lower())
    failures = []
    for mode in ("create", "reopen"):
        results = os.path.join(run, mode)
        os.makedirs(results)
        run_ardour(mode, env, session, results, run)
        what = "%s, %s session" % (fmt, "new" if mode == "create" else "reopened")
        failures += ["%s: %s" % (what, w) for w in check_values(results, home, fmt, mode, what)]
        failures += ["%s: %s" % (what, p) for p in check_audio(results, render, fmt, what)]

    if failures:
        for f in failures:
            print("  " + f)
        fail("%d problems (logs and recordings in %s)" % (len(failures), run))
    shutil.rmtree(run)
    print("PASSED: %s in Ardour: all forty values back after reopening, audio matches trelvane-render" % fmt)


if __name__ == "__main__":
    main()
