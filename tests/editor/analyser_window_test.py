#!/usr/bin/env python3
"""The map's stereo analyser in a real window, with audio playing.

Starts a private X server (Xvfb), writes a stereo test file (a 1 kHz tone at
-25 deg, a 3 kHz tone whose direction sweeps from left to right and back, and
4-8 kHz noise at +20 deg) and loads the built Trelvane.vst3 in the test host
(tools/vst3host), which plays the file through the plug-in in real time while
the editor is open. Then, with xdotool:
  1. opens the map and switches the analyser to In; captures the map and
     checks that it is bright where the fixed tone is and dark at the same
     frequency on the other side;
  2. measures the host process's CPU use (all of its threads, the audio
     thread included) over ten seconds each: map open with the analyser on,
     map open with it off, map closed;
  3. Shift-clicks the map near band 2's handle: band 2 comes to that
     frequency and direction (one gesture each for frequency and angle);
  4. Ctrl-presses band 3's handle (band 3 is heard alone while the mouse is
     held): the host's solo values do not change, held or released.
Fails if the CPU use with the analyser on is above 15 % of one core. (The
plug-in draws in a window of its own inside the host's, so the frame rate
is measured in the editor tests instead: AnalyserWindow in
EditorAnalyserTest.cpp.) Captures are left in the output folder.
"""

import argparse
import math
import os
import queue
import subprocess
import sys
import threading
import time
import wave

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_test import Failure, Host, MAP_HEIGHT, MAP_PLOT, MAP_TOGGLE, crop, screenshot, start_xvfb, xdotool  # noqa: E402

RATE = 44100  # the test host's rate
DESIGN_HEIGHT = 543
# The analyser's switch, left of the plot (panel coordinates, x, y, w, h).
ANALYSER_IN = (27, 30, 18, 15)
ANALYSER_OFF = (6, 30, 20, 15)
MEASURE_SECONDS = 10.0
MAX_CPU_PERCENT = 15.0


class PlayingHost(Host):
    """The test host, playing a file through the plug-in while its editor is open."""

    def __init__(self, host_binary, bundle, env, play, position=(40, 30)):
        self.process = subprocess.Popen([host_binary, bundle, "--x", str(position[0]), "--y", str(position[1]), "--play", play],
                                        env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=sys.stderr,
                                        text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()


def write_test_file(path, seconds=8.0):
    n = int(RATE * seconds)
    t = np.arange(n) / RATE
    rng = np.random.default_rng(5)
    spectrum = np.zeros(n // 2 + 1, complex)
    f = np.fft.rfftfreq(n, 1.0 / RATE)
    band = (f >= 4000) & (f <= 8000)
    spectrum[band] = np.exp(2j * np.pi * rng.random(band.sum()))
    noise = np.fft.irfft(spectrum, n)
    noise *= 0.05 / np.sqrt(np.mean(noise ** 2))

    def panned(x, degrees):
        phi = np.radians(np.asarray(degrees) + 45.0)
        return np.cos(phi) * x, np.sin(phi) * x

    tone_l, tone_r = panned(0.25 * np.sin(2 * np.pi * 1000 * t), -25.0)
    sweep_l, sweep_r = panned(0.15 * np.sin(2 * np.pi * 3000 * t), 45.0 * np.sin(2 * np.pi * t / seconds))
    noise_l, noise_r = panned(noise, 20.0)
    stereo = np.stack([tone_l + sweep_l + noise_l, tone_r + sweep_r + noise_r], axis=1)
    pcm = (np.clip(stereo, -1, 1) * 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def process_cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime + stime


def measure(host, what):
    cpu0, t0 = process_cpu_seconds(host.process.pid), time.monotonic()
    time.sleep(MEASURE_SECONDS)
    cpu1, t1 = process_cpu_seconds(host.process.pid), time.monotonic()
    cpu = 100.0 * (cpu1 - cpu0) / (t1 - t0)
    print(f"{what}: CPU {cpu:.1f} % of one core")
    return cpu


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    shot = lambda name: os.path.join(args.out, name)
    signal = shot("analyser-signal.wav")
    write_test_file(signal)

    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    host = None
    problems = []
    try:
        host = PlayingHost(args.host, os.path.realpath(args.plugin), env, signal)
        wx, wy, ww, wh = host.wait_ready()
        time.sleep(0.5)

        def click(x, y, modifier=None):
            xdotool(env, "mousemove", "--sync", x, y)
            time.sleep(0.2)
            if modifier:
                xdotool(env, "keydown", modifier)
            xdotool(env, "click", 1)
            if modifier:
                xdotool(env, "keyup", modifier)
            time.sleep(0.4)

        def on_map(rect):
            x, y, w, h = rect
            return wx + x + w // 2, wy + DESIGN_HEIGHT + y + h // 2

        def map_point(hz, degrees):
            px, py, pw, ph = MAP_PLOT
            x = px + math.log(hz / 16.0) / math.log(1375.0) * pw
            y = py + (degrees + 45.0) / 90.0 * ph
            return int(round(wx + x)), int(round(wy + DESIGN_HEIGHT + y))

        toggle = (wx + MAP_TOGGLE[0] + MAP_TOGGLE[2] // 2, wy + MAP_TOGGLE[1] + MAP_TOGGLE[3] // 2)

        # 1. Map open, analyser on the input; the picture after two seconds.
        click(*toggle)
        click(*on_map(ANALYSER_IN))
        time.sleep(2.0)
        pixels = screenshot(display, shot("analyser-1-window.png"))
        map_rect = (wx, wy + DESIGN_HEIGHT, 650, MAP_HEIGHT)
        x, y, w, h = map_rect
        subprocess.run(["convert", shot("analyser-1-window.png"), "-crop", f"{w}x{h}+{x}+{y}", "+repage", shot("analyser-map.png")],
                       check=True)

        def brightness(hz, degrees):
            x, y = map_point(hz, degrees)
            return int(crop(pixels, (x - 2, y - 2, 5, 5)).max())

        at_tone, other_side = brightness(1000.0, -25.0), brightness(1000.0, 25.0)
        print(f"map brightness at the 1 kHz tone (-25 deg): {at_tone}; at 1 kHz, +25 deg: {other_side}")
        if at_tone < other_side + 60:
            problems.append(f"the tone does not show on the map: {at_tone} at the tone, {other_side} elsewhere")

        # 2. The cost, three ways.
        on_cpu = measure(host, "map open, analyser on (input)")
        click(*on_map(ANALYSER_OFF))
        off_cpu = measure(host, "map open, analyser off")
        click(*toggle)
        closed_cpu = measure(host, "map closed")
        if on_cpu > MAX_CPU_PERCENT:
            problems.append(f"{on_cpu:.1f} % CPU with the analyser on")

        # 3. Shift-click near band 2's handle.
        click(*toggle)
        click(*on_map(ANALYSER_IN))
        time.sleep(1.0)
        values, _ = host.parameters()
        events_before = host.events()
        hz2 = 16.0 * 1375.0 ** values["freq2"]
        deg2 = values["angle2"] * 90.0 - 45.0
        target_hz, target_deg = hz2 * 1.4, deg2 + 10.0
        click(*map_point(target_hz, target_deg), modifier="shift")
        time.sleep(0.6)
        after, texts = host.parameters()
        events_after = host.events()
        moved_hz = 16.0 * 1375.0 ** after["freq2"]
        moved_deg = after["angle2"] * 90.0 - 45.0
        print(f"Shift-click at {target_hz:.0f} Hz, {target_deg:+.1f} deg: band 2 now at {texts['freq2']}, {texts['angle2']}")
        if abs(math.log2(moved_hz / target_hz)) > 0.03 or abs(moved_deg - target_deg) > 1.0:
            problems.append(f"band 2 did not come to the Shift-click: {moved_hz:.0f} Hz, {moved_deg:+.1f} deg")
        others = [n for n in values if n not in ("freq2", "angle2") and after[n] != values[n]]
        if others:
            problems.append("the Shift-click changed other parameters: " + ", ".join(others))
        if events_after["begins"] - events_before["begins"] != 2 or events_after["ends"] - events_before["ends"] != 2:
            problems.append(f"the Shift-click was not one gesture per value: {events_before} -> {events_after}")
        screenshot(display, shot("analyser-2-after-shift-click.png"))

        # 4. Ctrl-hold band 3's handle.
        x3, y3 = map_point(16.0 * 1375.0 ** after["freq3"], after["angle3"] * 90.0 - 45.0)
        xdotool(env, "mousemove", "--sync", x3, y3)
        time.sleep(0.2)
        xdotool(env, "keydown", "ctrl")
        xdotool(env, "mousedown", 1)
        time.sleep(0.6)
        held, _ = host.parameters()
        screenshot(display, shot("analyser-3-ctrl-held.png"))
        xdotool(env, "mouseup", 1)
        xdotool(env, "keyup", "ctrl")
        time.sleep(0.6)
        released, _ = host.parameters()
        solos = lambda v: [v[f"solo{b}"] for b in range(1, 6)]
        print(f"solos: before {solos(after)}, held {solos(held)}, released {solos(released)}")
        # Holding is a moment's listening, not an edit: the host's solo values
        # stay as they were (what plays while held is measured by the editor
        # tests, which can hear the output).
        if solos(held) != solos(after) or solos(released) != solos(after):
            problems.append(f"Ctrl-hold wrote the solos: {solos(after)} -> {solos(held)} -> {solos(released)}")
        print(f"CPU: analyser on {on_cpu:.1f} %; analyser off {off_cpu:.1f} %; map closed {closed_cpu:.1f} %; "
              f"captures in {args.out}")
    finally:
        if host is not None:
            host.quit()
        xvfb.terminate()
        xvfb.wait()

    if problems:
        raise Failure("; ".join(problems))


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
