#!/usr/bin/env python3
"""The plug-in's editor in a real window, driven with a real mouse and keyboard.

Starts a private X server (Xvfb), loads the built Trelvane.vst3 in the small
test host (tools/vst3host), and then, with xdotool:
  1. drags the frequency knob of band 3 upwards,
  2. double-clicks the value label of band 2's gain knob, types a value and
     presses Return.
It checks through the host's own view of the plug-in that both parameters
changed (and nothing else did), that the plug-in reported the edits to the
host, each inside a gesture of its own (the drag one, the typed value one),
and that the screenshot region of the dragged knob changed. Then:
  3. clicks the map toggle: the window grows by the map panel,
  4. drags band 4's handle on the map: its frequency and angle knobs follow,
  5. drags the corner grip to enlarge the window to twice its size.
Then, on a second X server, with a presets folder of the test's own, it
undoes and redoes several gestures (a knob drag, a typed value, a factory
preset) with Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y and the UNDO and REDO buttons,
switches between A and B and copies one to the other, saves a preset through
the editor's prompt (and is asked before replacing it), loads it back, and
loads a damaged preset file, which changes nothing and shows a message.
Then, on a third X server the size of a full-HD screen, it drags the grip as
far as it goes, opens and closes the map, and checks that the window is always
as large as fits the screen's user area, and no larger. (On Linux the
framework takes the whole screen as the user area: it does not read a
desktop panel's work-area hint.)
Screenshots are left in the output folder for a person to look at.
"""

import argparse
import glob
import os
import tempfile
import xml.etree.ElementTree as ElementTree
import queue
import re
import shutil
import subprocess
import sys
import threading
import time

import numpy as np

# Design positions, from the editor's layout: knob rectangles (x, y, w, h) and
# value-label offsets inside their knob.
FREQ3_KNOB = (299, 109, 53, 66)
GAIN2_KNOB = (184, 29, 53, 63)
GAIN2_LABEL_OFFSET = (-1, 47)
FREQ3_LABEL_OFFSET = (-3, 45)
TYPED_FREQ3 = "1.2k"   # read as 1200 Hz
LABEL_SIZE = (60, 20)

DRAG_PIXELS = 60
TYPED_GAIN_DB = 6  # gain knobs span -20..+20 dB over 0..1

# The map: the toggle in the bottom panel, the panel's height, and its plot
# area inside the panel (x, y, w, h), from the editor's layout.
MAP_TOGGLE = (552, 519, 44, 16)
MAP_HEIGHT = 220
MAP_PLOT = (74, 8, 518, 192)

SCREEN = (1600, 1700)

# The footer's controls (x, y, w, h), from the editor's layout, and how many
# factory presets the preset menu lists before the user's.
UNDO_BUTTON = (52, 498, 42, 16)
REDO_BUTTON = (98, 498, 42, 16)
PRESETS_BUTTON = (52, 519, 88, 16)
A_BUTTON = (462, 519, 20, 16)
B_BUTTON = (486, 519, 20, 16)
COPY_BUTTON = (510, 519, 38, 16)
PRESET_MESSAGE = (50, 478, 550, 16)
LEVEL5_KNOB = (466, 372, 53, 63)
FACTORY_PRESETS = sorted(glob.glob(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources",
                                                 "presets", "*.xml")))

# The second screen: full HD.
SMALL_SCREEN = (1920, 1080)
DESIGN_SIZE = (650, 543)


class Failure(Exception):
    pass


def find_free_display():
    for number in range(90, 140):
        if not os.path.exists(f"/tmp/.X{number}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return number
    raise Failure("no free X display number")


def start_xvfb(size=SCREEN):
    number = find_free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", f"{size[0]}x{size[1]}x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 10
    while not os.path.exists(f"/tmp/.X11-unix/X{number}"):
        if xvfb.poll() is not None or time.time() > deadline:
            raise Failure("Xvfb did not start")
        time.sleep(0.05)
    return xvfb, f":{number}"


class Host:
    """The test host process, spoken to line by line."""

    def __init__(self, host_binary, bundle, env, position=(40, 30)):
        self.process = subprocess.Popen([host_binary, bundle, "--x", str(position[0]), "--y", str(position[1])], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=sys.stderr,
                                        text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def next_line(self, timeout=20):
        try:
            line = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise Failure("the host did not answer")
        if line is None:
            raise Failure(f"the host exited (status {self.process.wait()})")
        return line

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def wait_ready(self):
        line = self.next_line(timeout=30)
        if not line.startswith("ready "):
            raise Failure(f"unexpected first line from the host: {line}")
        return tuple(int(v) for v in line.split()[1:5])

    def parameters(self):
        self.ask("params")
        values, texts = {}, {}
        while True:
            line = self.next_line()
            if line == "end":
                return values, texts
            _, _, name, value, *text = line.split(" ")
            values[name] = float(value)
            texts[name] = " ".join(text)

    def window(self):
        self.ask("window")
        fields = self.next_line().split()
        return tuple(int(v) for v in fields[1:5])

    def events(self):
        self.ask("events")
        fields = self.next_line().split()
        return {"edits": int(fields[1]), "begins": int(fields[2]), "ends": int(fields[3])}

    def quit(self):
        try:
            self.ask("quit")
            self.process.wait(timeout=10)
        except Exception:
            self.process.kill()
            self.process.wait()


def screenshot(display, path, size=SCREEN):
    subprocess.run(["import", "-display", display, "-window", "root", path], check=True)
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    width, height = size
    return np.frombuffer(raw, dtype=np.uint8).reshape(height, width, 3)


def crop(pixels, rect):
    x, y, w, h = rect
    return pixels[y:y + h, x:x + w].astype(int)


def save_crop(source_png, rect, path, zoom=4):
    x, y, w, h = rect
    subprocess.run(["convert", source_png, "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                    "-filter", "point", "-resize", f"{zoom * 100}%", path], check=True)


def xdotool(env, *args):
    subprocess.run(["xdotool", *[str(a) for a in args]], env=env, check=True)


def drag_grip_far(env, window):
    """Drags the corner grip down and right to the edge of the screen."""
    x, y, w, h = window
    grip = (x + w - 6, y + h - 6)
    xdotool(env, "mousemove", "--sync", grip[0] - 40, grip[1] - 40)
    time.sleep(0.3)
    xdotool(env, "mousemove", "--sync", *grip)
    time.sleep(0.3)
    xdotool(env, "mousedown", 1)
    for step in range(1, 11):
        xdotool(env, "mousemove", grip[0] + 2000 * step // 10, grip[1] + 2000 * step // 10)
        time.sleep(0.05)
    xdotool(env, "mouseup", 1)
    time.sleep(1.5)


def largest_window(user_area, design_height):
    """The largest window of the design's shape that fits the user area, at most 200 %."""
    _, _, uw, uh = user_area
    scale = min(2.0, uw / DESIGN_SIZE[0], uh / design_height)
    return int(DESIGN_SIZE[0] * scale + 0.5), int(design_height * scale + 0.5)


def check_window_fits_a_small_screen(args, shot):
    """On a 1920 x 1080 screen the window never outgrows the user area."""
    problems = []
    xvfb, display = start_xvfb(SMALL_SCREEN)
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    host = None
    user_area = (0, 0, SMALL_SCREEN[0], SMALL_SCREEN[1])
    try:
        host = Host(args.host, os.path.realpath(args.plugin), env, position=user_area[:2])
        window = host.wait_ready()
        time.sleep(1.0)

        def fits(what, window, expected_size):
            x, y, w, h = window
            if (w, h) != expected_size:
                problems.append(f"{what}: the window is {w} x {h}, not {expected_size[0]} x {expected_size[1]}")
            if x < user_area[0] or y < user_area[1] or x + w > user_area[0] + user_area[2] or y + h > user_area[1] + user_area[3]:
                problems.append(f"{what}: the window {w} x {h} at {x}, {y} reaches past the user area {user_area}")
            return window

        closed_size = largest_window(user_area, DESIGN_SIZE[1])
        open_size = largest_window(user_area, DESIGN_SIZE[1] + MAP_HEIGHT)

        def click_map_toggle(window):
            x, y, w, h = window
            scale = w / DESIGN_SIZE[0]
            tx, ty, tw, th = MAP_TOGGLE
            xdotool(env, "mousemove", "--sync", int(x + (tx + tw / 2) * scale), int(y + (ty + th / 2) * scale))
            time.sleep(0.2)
            xdotool(env, "click", 1)
            time.sleep(1.0)
            return host.window()

        # A grip drag on a window that has never changed size is lost in this
        # host (the first resize makes it work), so the map opens and closes
        # once first.
        window = fits("map opened at 100 %", click_map_toggle(window), (650, 543 + MAP_HEIGHT))
        window = fits("map closed at 100 %", click_map_toggle(window), DESIGN_SIZE)

        # The grip goes as far as the user area allows.
        drag_grip_far(env, window)
        window = fits("grip dragged, map closed", host.window(), closed_size)

        # Opening the map at that enlargement: smaller, to fit; closing it
        # again: back to the user's enlargement.
        window = fits("map opened", click_map_toggle(window), open_size)
        screenshot(display, shot("8-small-screen-map-open.png"), SMALL_SCREEN)
        window = fits("map closed again", click_map_toggle(window), closed_size)

        # The grip with the map open stops at the user area too.
        window = fits("map opened again", click_map_toggle(window), open_size)
        drag_grip_far(env, window)
        window = fits("grip dragged, map open", host.window(), open_size)
        screenshot(display, shot("9-small-screen-map-open-grip-dragged.png"), SMALL_SCREEN)

        print(f"small screen: work area {user_area}; largest windows {closed_size} closed, {open_size} with the map")
    finally:
        if host is not None:
            host.quit()
        xvfb.terminate()
        xvfb.wait()
    return problems


def check_undo_ab_and_presets(args, shot):
    """Undo and redo, A/B and presets with real mouse clicks and keys."""
    problems = []
    xvfb, display = start_xvfb()
    data_home = tempfile.mkdtemp(prefix="trelvane-window-test-")
    presets = os.path.join(data_home, "Trelvane", "Presets")
    os.makedirs(presets)
    # Cut off in the middle of an attribute, as a full disk leaves a file.
    with open(os.path.join(presets, "Damaged.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n\n<MYPLUGINSETTINGS gain1="0.5" freq1="0.1')
    env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=data_home)
    env.pop("WAYLAND_DISPLAY", None)
    host = None
    try:
        host = Host(args.host, os.path.realpath(args.plugin), env)
        wx, wy, ww, wh = host.wait_ready()
        time.sleep(1.0)

        def at(rect):
            x, y, w, h = rect
            return wx + x + w // 2, wy + y + h // 2

        def click(rect, pause=0.6):
            xdotool(env, "mousemove", "--sync", *at(rect))
            time.sleep(0.2)
            xdotool(env, "click", 1)
            time.sleep(pause)

        def key(name):
            xdotool(env, "key", name)
            time.sleep(0.6)

        def drag_up(rect, pixels):
            x, y, w, h = rect
            grab = (wx + x + w // 2, wy + y + h // 3)
            xdotool(env, "mousemove", "--sync", *grab)
            time.sleep(0.2)
            xdotool(env, "mousedown", 1)
            for step in range(1, 11):
                xdotool(env, "mousemove", grab[0], grab[1] - step * pixels // 10)
                time.sleep(0.03)
            xdotool(env, "mouseup", 1)
            time.sleep(0.6)

        def type_into_label(knob, offset, text):
            gx, gy, gw, gh = knob
            lx, ly = offset
            left, right = max(gx + lx, gx), min(gx + lx + LABEL_SIZE[0], gx + gw)
            xdotool(env, "mousemove", "--sync", wx + (left + right) // 2, wy + gy + ly + 6)
            time.sleep(0.2)
            xdotool(env, "click", "--repeat", 2, "--delay", 80, 1)
            time.sleep(0.6)
            xdotool(env, "type", "--delay", 60, text)
            key("Return")

        def choose_from_preset_menu(downs):
            """Opens the preset menu and picks the item `downs` key presses down."""
            click(PRESETS_BUTTON, pause=0.8)
            for _ in range(downs):
                xdotool(env, "key", "Down")
                time.sleep(0.1)
            key("Return")
            time.sleep(0.4)

        def differing(a, b):
            return sorted(n for n in a if abs(a[n] - b[n]) > 1e-6)

        # The host answers from its own thread, so an answer can come before
        # the editor has handled the last click or key on a busy machine: the
        # values are read again until they stop changing, or until they match
        # what is expected, rather than trusting a fixed pause.
        def values(quiet_for=0.5, limit=10):
            last = host.parameters()[0]
            quiet_since, deadline = time.time(), time.time() + limit
            while time.time() - quiet_since < quiet_for and time.time() < deadline:
                time.sleep(0.1)
                now = host.parameters()[0]
                if differing(now, last):
                    last, quiet_since = now, time.time()
            return last

        # The values must reach what is wanted and then stay there (a late
        # callback moving them again is a fault too).
        def expect(what, wanted, limit=5, quiet_for=0.5):
            deadline = time.time() + limit
            got, held_since = host.parameters()[0], time.time()
            while time.time() < deadline:
                if differing(got, wanted):
                    held_since = time.time()
                elif time.time() - held_since >= quiet_for:
                    break
                time.sleep(0.1)
                got = host.parameters()[0]
            wrong = differing(got, wanted)
            if wrong:
                problems.append(f"{what}: " + ", ".join(f"{n} {got[n]:.6f} not {wanted[n]:.6f}" for n in wrong))

        # Three gestures: a knob drag, a typed value, a factory preset.
        v0 = values()
        drag_up(FREQ3_KNOB, DRAG_PIXELS)
        v1 = values()
        type_into_label(GAIN2_KNOB, GAIN2_LABEL_OFFSET, "4")
        v2 = values()
        choose_from_preset_menu(2)  # past "Save as preset..." to the first factory preset
        v3 = values()
        for what, a, b in (("the drag", v0, v1), ("the typed value", v1, v2), ("the factory preset", v2, v3)):
            if not differing(a, b):
                problems.append(f"{what} changed nothing")
        screenshot(display, shot("10-three-gestures.png"))

        # Back and forth with the keys and the buttons. A click on the
        # window's side strip gives it the keyboard, as a user's would.
        click((20, 200, 4, 4))
        events = host.events()
        key("ctrl+z")
        expect("Ctrl+Z after the preset", v2)
        key("ctrl+z")
        expect("the second Ctrl+Z", v1)
        click(UNDO_BUTTON)
        expect("the UNDO button", v0)
        screenshot(display, shot("11-all-undone.png"))
        key("ctrl+shift+z")
        expect("Ctrl+Shift+Z", v1)
        key("ctrl+y")
        expect("Ctrl+Y", v2)
        click(REDO_BUTTON)
        expect("the REDO button", v3)
        after = host.events()
        if after["begins"] - events["begins"] != after["ends"] - events["ends"] or after["begins"] == events["begins"]:
            problems.append(f"undo and redo did not reach the host inside gestures: {events} -> {after}")

        # A/B: B starts as A; a change in B; A gives back the values before it,
        # as one host change inside one gesture.
        click(B_BUTTON)
        expect("switching to B for the first time", v3)
        drag_up(LEVEL5_KNOB, DRAG_PIXELS)
        in_b = values()
        events = host.events()
        click(A_BUTTON)
        expect("switching back to A", v3)
        after = host.events()
        if (after["edits"] - events["edits"], after["begins"] - events["begins"], after["ends"] - events["ends"]) != (1, 1, 1):
            problems.append(f"switching A/B with one value differing told the host {events} -> {after}")
        screenshot(display, shot("12-a-active.png"))
        click(B_BUTTON)
        expect("switching to B again", in_b)
        click(COPY_BUTTON)  # B to A
        click(A_BUTTON)
        expect("A after copying B to it", in_b)
        key("ctrl+z")
        key("ctrl+z")
        expect("undoing the switch and the copy", in_b)
        key("ctrl+z")
        expect("undoing the switch to B", v3)

        # Save the settings as a preset through the prompt.
        choose_from_preset_menu(1)
        screenshot(display, shot("13-save-prompt.png"))
        xdotool(env, "type", "--delay", 60, "Window test")
        key("Return")
        saved_file = os.path.join(presets, "Window test.xml")
        saved = values()
        if not os.path.isfile(saved_file):
            problems.append(f"saving made no {saved_file}")
        else:
            attributes = ElementTree.parse(saved_file).getroot().attrib
            # The forty; the host's own bypass is no setting of the plug-in.
            forty = [n for n in saved if re.fullmatch(r"(gain|freq|width|angle|level|type|bypass|solo)[1-5]", n)]
            if sorted(forty) != sorted(attributes):
                problems.append(f"the saved preset holds {sorted(attributes)}")
            else:
                in_file = {n: float(attributes[n]) for n in forty}
                wrong = differing(in_file, saved)
                if wrong:
                    problems.append("the saved preset file: " +
                                    ", ".join(f"{n} {in_file[n]:.6f} not {saved[n]:.6f}" for n in wrong))

        # Saving again under that name asks first: the file stays until the
        # user confirms.
        drag_up(FREQ3_KNOB, DRAG_PIXELS // 2)
        changed = values()
        first_text = open(saved_file).read() if os.path.isfile(saved_file) else None
        choose_from_preset_menu(1)
        xdotool(env, "type", "--delay", 60, "Window test")
        key("Return")
        screenshot(display, shot("14-replace-asked.png"))
        if first_text is not None and open(saved_file).read() != first_text:
            problems.append("saving under an existing name replaced the preset without asking")
        key("Escape")

        # Load it back: the values saved, exactly as far as the host reads them.
        user_presets = sorted(["Damaged", "Window test"], key=str.lower)
        first_user_item = 1 + len(FACTORY_PRESETS) + 1
        choose_from_preset_menu(first_user_item + user_presets.index("Window test"))
        expect("loading the saved preset", saved)
        if not differing(changed, saved):
            problems.append("the preset load had nothing to change")

        # A damaged file: nothing changes, and the editor says so.
        before_damaged = screenshot(display, shot("15-before-damaged.png"))
        choose_from_preset_menu(first_user_item + user_presets.index("Damaged"))
        after_damaged = screenshot(display, shot("16-damaged-preset-message.png"))
        expect("loading a damaged preset", saved)
        x, y, w, h = PRESET_MESSAGE
        message_area = (wx + x, wy + y, w, h)
        if (np.abs(crop(after_damaged, message_area) - crop(before_damaged, message_area)).sum(axis=2) > 24).sum() < 200:
            problems.append("no message showed after loading the damaged preset")
        save_crop(shot("16-damaged-preset-message.png"), (wx + 40, wy + 470, 570, 73), shot("damaged-preset-message.png"), 2)

        print(f"undo/redo, A/B and presets: {len(FACTORY_PRESETS)} factory presets")
    finally:
        if host is not None:
            host.quit()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(data_home, ignore_errors=True)
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    for tool in ("Xvfb", "xdotool", "import", "convert"):
        if shutil.which(tool) is None:
            raise Failure(f"{tool} is not installed")

    os.makedirs(args.out, exist_ok=True)
    shot = lambda name: os.path.join(args.out, name)

    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    host = None
    try:
        host = Host(args.host, os.path.realpath(args.plugin), env)
        wx, wy, ww, wh = host.wait_ready()
        if (ww, wh) != (650, 543):
            raise Failure(f"editor window is {ww} x {wh}, not 650 x 543")
        time.sleep(1.0)  # first paint of the plug-in's view

        before_values, before_texts = host.parameters()
        before = screenshot(display, shot("1-opened.png"))

        # 1. Drag the frequency knob of band 3 upwards.
        kx, ky, kw, kh = FREQ3_KNOB
        knob_on_screen = (wx + kx, wy + ky, kw, kh)
        grab = (wx + kx + kw // 2, wy + ky + kh // 3)
        xdotool(env, "mousemove", "--sync", *grab)
        time.sleep(0.2)
        xdotool(env, "mousedown", 1)
        for step in range(1, 13):
            xdotool(env, "mousemove", grab[0], grab[1] - step * DRAG_PIXELS // 12)
            time.sleep(0.03)
        xdotool(env, "mouseup", 1)
        time.sleep(0.6)
        after_drag = screenshot(display, shot("2-after-drag.png"))

        # 2. Double-click band 2's gain value label, type a value, press Return.
        gx, gy, gw, gh = GAIN2_KNOB
        lx, ly = GAIN2_LABEL_OFFSET
        visible_left, visible_right = max(gx + lx, gx), min(gx + lx + LABEL_SIZE[0], gx + gw)
        visible_top, visible_bottom = gy + ly, min(gy + ly + LABEL_SIZE[1], gy + gh)
        label_centre = (wx + (visible_left + visible_right) // 2, wy + (visible_top + visible_bottom) // 2)
        xdotool(env, "mousemove", "--sync", *label_centre)
        time.sleep(0.2)
        xdotool(env, "click", "--repeat", 2, "--delay", 80, 1)
        time.sleep(0.6)
        screenshot(display, shot("3-label-editing.png"))
        xdotool(env, "type", "--delay", 60, str(TYPED_GAIN_DB))
        xdotool(env, "key", "Return")
        time.sleep(0.6)
        screenshot(display, shot("4-after-typing.png"))

        after_values, after_texts = host.parameters()
        events = host.events()

        # Close-ups for a person to look at.
        save_crop(shot("1-opened.png"), knob_on_screen, shot("freq3-before.png"))
        save_crop(shot("2-after-drag.png"), knob_on_screen, shot("freq3-after.png"))
        save_crop(shot("4-after-typing.png"), (wx + gx, wy + gy, gw, gh), shot("gain2-after-typing.png"))

        problems = []
        if not after_values["freq3"] > before_values["freq3"] + 0.05:
            problems.append(f"freq3 did not follow the upward drag: {before_values['freq3']} -> {after_values['freq3']}")
        expected_gain = TYPED_GAIN_DB / 40.0 + 0.5
        if abs(after_values["gain2"] - expected_gain) > 1e-6:
            problems.append(f"gain2 is {after_values['gain2']} after typing {TYPED_GAIN_DB}, expected {expected_gain}")
        untouched = [n for n in before_values if n not in ("freq3", "gain2") and after_values[n] != before_values[n]]
        if untouched:
            problems.append("parameters changed that nobody touched: " + ", ".join(untouched))
        # The drag is one gesture and the typed value another.
        if events["edits"] < 2 or events["begins"] != 2 or events["ends"] != 2:
            problems.append(f"the host was not told properly: {events}")

        changed = np.abs(crop(after_drag, knob_on_screen) - crop(before, knob_on_screen)).sum(axis=2) > 24
        if changed.sum() < 50:
            problems.append(f"the dragged knob's picture hardly changed ({int(changed.sum())} pixels)")
        elsewhere = (wx + 4, wy + 470, 46, 50)  # panel corner at the version label, left of the UNDO button
        if (np.abs(crop(after_drag, elsewhere) - crop(before, elsewhere)).sum(axis=2) > 24).any():
            problems.append("the screen changed away from the dragged knob")

        print(f"freq3 {before_values['freq3']:.6f} -> {after_values['freq3']:.6f} ({after_texts['freq3']}); "
              f"gain2 {before_values['gain2']:.6f} -> {after_values['gain2']:.6f}; host events {events}; "
              f"{int(changed.sum())} knob pixels changed; screenshots in {args.out}")

        # 2b. Double-click band 3's frequency knob: back to its own default
        # (593 Hz, value 0.5), not the middle of some other range. Then type a
        # value with its unit into its label.
        xdotool(env, "mousemove", "--sync", *grab)
        time.sleep(0.2)
        xdotool(env, "click", "--repeat", 2, "--delay", 80, 1)
        time.sleep(0.6)
        reset_values, reset_texts = host.parameters()
        if reset_values["freq3"] != 0.5:
            problems.append(f"double-click left freq3 at {reset_values['freq3']} ({reset_texts['freq3']}), not its default 0.5")

        fx, fy = FREQ3_LABEL_OFFSET
        freq3_label = (wx + kx + fx + LABEL_SIZE[0] // 2, wy + ky + fy + LABEL_SIZE[1] // 2)
        xdotool(env, "mousemove", "--sync", *freq3_label)
        time.sleep(0.2)
        xdotool(env, "click", "--repeat", 2, "--delay", 80, 1)
        time.sleep(0.6)
        xdotool(env, "type", "--delay", 60, TYPED_FREQ3)
        xdotool(env, "key", "Return")
        time.sleep(0.6)
        before_map = screenshot(display, shot("4b-after-typing-1.2k.png"))
        typed_values, typed_texts = host.parameters()
        typed_hz = 16.0 * 1375.0 ** typed_values["freq3"]
        if abs(typed_hz - 1200.0) > 1.0:
            problems.append(f"typing {TYPED_FREQ3} set freq3 to {typed_hz:.1f} Hz ({typed_texts['freq3']})")
        print(f"freq3 after double-click: {reset_texts['freq3']}; after typing {TYPED_FREQ3}: {typed_texts['freq3']}")

        # 3. Open the map.
        tx, ty, tw, th = MAP_TOGGLE
        xdotool(env, "mousemove", "--sync", wx + tx + tw // 2, wy + ty + th // 2)
        time.sleep(0.2)
        xdotool(env, "click", 1)
        time.sleep(1.0)
        mx, my, mw, mh = host.window()
        if (mw, mh) != (650, 543 + MAP_HEIGHT):
            problems.append(f"with the map open the window is {mw} x {mh}, not 650 x {543 + MAP_HEIGHT}")
        map_open = screenshot(display, shot("5-map-open.png"))
        if (np.abs(crop(map_open, (wx, wy, 650, 500)) - crop(before_map, (wx, wy, 650, 500))).sum(axis=2) > 24).sum() > 2000:
            problems.append("opening the map changed the knobs' part of the window")

        # 4. Drag band 4's handle (2517 Hz, +18 deg) to 500 Hz, -36 deg.
        def map_point(hz, degrees):
            import math
            px, py, pw, ph = MAP_PLOT
            # Across, the frequency knob's whole range: 16 Hz to 22 kHz.
            x = px + math.log(hz / 16.0) / math.log(1375.0) * pw
            y = py + (degrees + 45.0) / 90.0 * ph
            return int(round(wx + x)), int(round(wy + 543 + y))

        before_map_values, _ = host.parameters()
        start, end = map_point(2517.0, 18.0), map_point(500.0, -36.0)
        xdotool(env, "mousemove", "--sync", *start)
        time.sleep(0.3)
        xdotool(env, "mousedown", 1)
        for step in range(1, 11):
            xdotool(env, "mousemove", start[0] + (end[0] - start[0]) * step // 10, start[1] + (end[1] - start[1]) * step // 10)
            time.sleep(0.04)
        xdotool(env, "mouseup", 1)
        time.sleep(1.0)
        screenshot(display, shot("6-after-handle-drag.png"))
        map_values, map_texts = host.parameters()
        hz4 = 16.0 * 1375.0 ** map_values["freq4"]
        if abs(hz4 / 500.0 - 1.0) > 0.02 or abs(map_values["angle4"] - (45.0 - 36.0) / 90.0) > 0.02:
            problems.append(f"band 4 did not follow its handle: {hz4:.0f} Hz, {map_texts['angle4']}")
        moved = [n for n in before_map_values if n not in ("freq4", "angle4") and map_values[n] != before_map_values[n]]
        if moved:
            problems.append("the handle drag moved other parameters: " + ", ".join(moved))

        # 5. Enlarge to 200 % with the corner grip.
        grip = (mx + mw - 6, my + mh - 6)
        xdotool(env, "mousemove", "--sync", *grip)
        time.sleep(0.3)
        xdotool(env, "mousedown", 1)
        for step in range(1, 11):
            xdotool(env, "mousemove", grip[0] + 700 * step // 10, grip[1] + 900 * step // 10)
            time.sleep(0.05)
        xdotool(env, "mouseup", 1)
        time.sleep(1.5)
        ex, ey, ew, eh = host.window()
        screenshot(display, shot("7-enlarged.png"))
        if (ew, eh) != (1300, 2 * (543 + MAP_HEIGHT)):
            problems.append(f"the enlarged window is {ew} x {eh}, not 1300 x {2 * (543 + MAP_HEIGHT)}")

        print(f"map: window {mw} x {mh}; band 4 moved to {hz4:.0f} Hz, {map_texts['angle4']}; enlarged to {ew} x {eh}")
    finally:
        if host is not None:
            host.quit()
        xvfb.terminate()
        xvfb.wait()

    problems += check_undo_ab_and_presets(args, shot)
    problems += check_window_fits_a_small_screen(args, shot)
    if problems:
        raise Failure("; ".join(problems))


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
