#!/usr/bin/env python3
"""The LV2 editor in jalv (jalv.gtk3, which embeds the editor's X11 window
through suil), resized the way a user resizes it.

  jalv_window_test.py --bundle-folder FOLDER --out OUT

Starts a private X server (Xvfb) and a JACK server on its dummy driver (jalv
needs one), loads Trelvane from FOLDER (the folder holding Trelvane.lv2) in
jalv.gtk3 and, with xdotool:
  1. clicks the map toggle: the editor's window grows by the map panel,
  2. drags the corner grip to enlarge it,
  3. clicks the map toggle again: the window loses the map panel's height
     and keeps its width,
  4. drags the grip back up and left: the window shrinks.
After each step the editor's window must have the design's shape at the size
the editor asked for, and its bottom rows must show the panel's footer (not
the black of a window larger than the panel). jalv's own window only ever
grows; the editor's window is centred in it.
Screenshots are left in OUT for a person to look at.

Exit status: 0 passed, 1 failed, 77 skipped (jalv.gtk3 or jackd missing).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time

import numpy as np

URI = "https://quav.audio/plugins/trelvane"
SCREEN = (1600, 1700)
DESIGN = (650, 543)
MAP_HEIGHT = 220
# The map toggle's centre in the design, and the footer band near the bottom
# of the closed design (its orange plate, between the side strips).
MAP_TOGGLE = (574, 527)
FOOTER_ROWS = (505, 535)
FOOTER_COLUMNS = (80, 520)


class Failure(Exception):
    pass


def start_xvfb():
    """Lets Xvfb pick a free display and say which once it is ready, so that
    two tests starting servers at the same time never take the same one."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as reply:
        number = reply.readline().strip()
    if xvfb.poll() is not None or not number.isdigit():
        raise Failure("Xvfb did not start")
    return xvfb, f":{number}"


def xdotool(env, *args):
    subprocess.run(["xdotool", *[str(a) for a in args]], env=env, check=True)


def window_tree(env):
    """(depth, id, title, width, height, absolute x, absolute y) of every window."""
    text = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True, check=True).stdout
    rows = []
    for line in text.splitlines():
        m = re.match(r"^(\s+)(0x[0-9a-f]+) (.*?)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)$", line)
        if m:
            rows.append((len(m.group(1)), m.group(2), m.group(3), int(m.group(4)), int(m.group(5)),
                         int(m.group(8)), int(m.group(9))))
    return rows


def editor_window(env):
    """jalv's window titled Trelvane and the deepest window inside it, which
    is the editor's own: (x, y, w, h) of each, or None."""
    rows = window_tree(env)
    tops = [k for k, r in enumerate(rows) if '"Trelvane"' in r[2]]
    if not tops:
        return None
    top = rows[tops[0]]
    deepest = top
    for r in rows[tops[0] + 1:]:
        if r[0] <= top[0]:
            break
        if r[0] > deepest[0]:
            deepest = r
    return (top[5], top[6], top[3], top[4]), (deepest[5], deepest[6], deepest[3], deepest[4])


def wait_until_settled(env, timeout=20):
    """Waits until the windows have kept their sizes for a second: each step
    of a drag is a round trip of size requests through GTK."""
    last, since = None, time.time()
    deadline = time.time() + timeout
    while time.time() < deadline:
        now = editor_window(env)
        if now != last:
            last, since = now, time.time()
        elif time.time() - since >= 1.0:
            return
        time.sleep(0.1)


def screenshot(display, path):
    subprocess.run(["import", "-display", display, "-window", "root", path], check=True)
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    return np.frombuffer(raw, dtype=np.uint8).reshape(SCREEN[1], SCREEN[0], 3)


def drag(env, start, end):
    xdotool(env, "mousemove", "--sync", start[0] - 30, start[1] - 30)
    time.sleep(0.3)
    xdotool(env, "mousemove", "--sync", *start)
    time.sleep(0.3)
    xdotool(env, "mousedown", 1)
    for step in range(1, 11):
        xdotool(env, "mousemove", start[0] + (end[0] - start[0]) * step // 10, start[1] + (end[1] - start[1]) * step // 10)
        time.sleep(0.05)
    xdotool(env, "mouseup", 1)
    time.sleep(1.5)


def check_panel(pixels, editor, design_height, what):
    """The editor's window holds the whole panel at one scale: the design's
    shape, and the footer's orange plate along its bottom rows."""
    problems = []
    x, y, w, h = editor
    expected_h = w * design_height / DESIGN[0]
    if abs(h - expected_h) > 2:
        problems.append(f"{what}: the editor's window is {w} x {h}, not the design's shape ({w} x {expected_h:.0f})")
    if design_height == DESIGN[1]:
        scale = w / DESIGN[0]
        rows = pixels[y + int(FOOTER_ROWS[0] * scale):y + int(FOOTER_ROWS[1] * scale),
                      x + int(FOOTER_COLUMNS[0] * scale):x + int(FOOTER_COLUMNS[1] * scale)].astype(int)
        orange = np.mean((rows[:, :, 0] > 150) & (rows[:, :, 0] > rows[:, :, 2] + 60))
        if orange < 0.5:
            problems.append(f"{what}: the bottom of the editor's window is not the panel's footer "
                            f"({orange:.0%} of it orange)")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bundle-folder", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    for tool in ("jalv.gtk3", "jackd", "jack_wait"):
        if shutil.which(tool) is None:
            print(f"SKIPPED: {tool} is not installed (scripts/install-deps.sh installs it)")
            sys.exit(77)
    for tool in ("Xvfb", "xdotool", "xwininfo", "import", "convert"):
        if shutil.which(tool) is None:
            raise Failure(f"{tool} is not installed")

    os.makedirs(args.out, exist_ok=True)
    shot = lambda name: os.path.join(args.out, name)

    xvfb, display = start_xvfb()
    jack_name = f"trelvane-jalv-{os.getpid()}"
    env = dict(os.environ, DISPLAY=display, JACK_DEFAULT_SERVER=jack_name,
               LV2_PATH=os.path.realpath(args.bundle_folder))
    env.pop("WAYLAND_DISPLAY", None)
    jack = jalv = None
    problems = []
    try:
        jack = subprocess.Popen(["jackd", "-n", jack_name, "-d", "dummy", "-r", "48000", "-p", "1024"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # jalv gives up at once when it finds no server, and a loaded machine
        # can take seconds to start one: wait for it rather than guess.
        if subprocess.run(["jack_wait", "-s", jack_name, "-w", "-t", "30"], env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            raise Failure("the JACK server on its dummy driver did not start within 30 s")
        jalv = subprocess.Popen(["jalv.gtk3", URI], env=env, stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 30
        while editor_window(env) is None or editor_window(env)[1][2:] != DESIGN:
            if jalv.poll() is not None or time.time() > deadline:
                raise Failure(f"jalv did not show the editor at {DESIGN[0]} x {DESIGN[1]}: {editor_window(env)}")
            time.sleep(0.2)
        time.sleep(1.0)

        def step(name, design_height):
            wait_until_settled(env)
            top, editor = editor_window(env)
            pixels = screenshot(display, shot(name))
            problems.extend(check_panel(pixels, editor, design_height, name))
            print(f"{name}: jalv's window {top[2]} x {top[3]}, the editor's {editor[2]} x {editor[3]}")
            return editor

        def click_map(editor):
            x, y, w, _ = editor
            scale = w / DESIGN[0]
            xdotool(env, "mousemove", "--sync", int(x + MAP_TOGGLE[0] * scale), int(y + MAP_TOGGLE[1] * scale))
            xdotool(env, "click", 1)
            time.sleep(1.5)

        def grip(editor):
            x, y, w, h = editor
            return x + w - 6, y + h - 6

        opened = step("1-opened.png", DESIGN[1])
        click_map(opened)
        with_map = step("2-map-open.png", DESIGN[1] + MAP_HEIGHT)
        if with_map[3] <= opened[3]:
            problems.append("the map did not open")
        start = grip(with_map)
        drag(env, start, (start[0] + 600, start[1] + 600 * (DESIGN[1] + MAP_HEIGHT) // DESIGN[0]))
        enlarged = step("3-enlarged.png", DESIGN[1] + MAP_HEIGHT)
        if enlarged[2] < 1.5 * DESIGN[0]:
            problems.append(f"the grip did not enlarge the editor: {enlarged[2]} x {enlarged[3]}")
        click_map(enlarged)
        closed = step("4-map-closed.png", DESIGN[1])
        if closed[2] != enlarged[2]:
            problems.append(f"closing the map changed the width: {enlarged[2]} -> {closed[2]}")
        start = grip(closed)
        drag(env, start, (start[0] - 400, start[1] - 400 * DESIGN[1] // DESIGN[0]))
        shrunk = step("5-shrunk.png", DESIGN[1])
        if shrunk[2] > closed[2] - 200:
            problems.append(f"the grip did not shrink the editor: {closed[2]} x {closed[3]} -> {shrunk[2]} x {shrunk[3]}")
    finally:
        for process in (jalv, jack):
            if process is not None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        xvfb.terminate()
        xvfb.wait()

    if problems:
        raise Failure("; ".join(problems))
    print(f"PASSED: the editor resizes in jalv (screenshots in {args.out})")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
