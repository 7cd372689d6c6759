#!/usr/bin/env python3
"""Writes the factory presets (resources/presets/*.xml) from readable settings.

Each preset changes one or two bands and leaves the others at the plug-in's
defaults (peaks at 0 dB: no effect). Settings are given as a user reads them:
frequency in Hz, gain and output level in dB, Q, angle in degrees (-45 is the
left side, 0 the centre, +45 the right side) and the filter type. The files
are the saved state's element with the forty normalised values, the form every
build reads. Run from the repository's top folder after changing a preset; the
plug-in's tests (tests/state/FactoryPresetsTest.cpp) check what each one does.
"""

import math
import os

TYPES = {"LP": 1, "HP": 2, "BP": 3, "BP2": 4, "Notch": 5, "AllPass": 6, "Peak": 7, "LowShelf": 8, "HighShelf": 9}
DEFAULT_FREQ = [0.1, 0.3, 0.5, 0.7, 0.9]
DEFAULT_ANGLE = ["0.1000000014901161", "0.300000011920929", "0.5", "0.699999988079071", "0.8999999761581421"]

# file, {band: (type, Hz, gain dB, Q, angle degrees)}
PRESETS = [
    ("right-hihats-brighter", {5: ("HighShelf", 8000, +6, 0.7, +45)}),
    ("left-guitar-boom-tamed", {2: ("Peak", 200, -6, 1.0, -45)}),
    ("centre-vocal-deesser", {4: ("Peak", 6500, -8, 2.0, 0)}),
    ("centre-vocal-presence", {3: ("Peak", 3000, +4, 0.7, 0)}),
    ("wider-lows", {1: ("LowShelf", 150, -6, 0.7, 0)}),
    ("left-rumble-filter", {1: ("HP", 80, 0, 0.7, -45)}),
    ("left-guitar-bite-softened", {3: ("Peak", 3000, -5, 1.0, -30)}),
    ("centre-kick-punch", {1: ("Peak", 60, +5, 1.0, 0)}),
    ("right-room-darker", {5: ("LP", 5000, 0, 0.7, +45)}),
]


def freq_value(hz):
    return math.log(hz / 16.0) / math.log(1375.0)


def q_value(q):
    return (q - 0.1) / 0.8 if q < 0.5 else ((q - 0.1) / 6.4) ** 0.25


def text(value):
    return repr(float(value)) if not isinstance(value, str) else value


def main():
    folder = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "presets")
    for name, bands in PRESETS:
        attributes = []
        for band in range(1, 6):
            gain, freq, width, angle, level, kind = 0.5, DEFAULT_FREQ[band - 1], 0.5, DEFAULT_ANGLE[band - 1], 0.5, 1.0 / 7.0
            if band in bands:
                design, hz, db, q, degrees = bands[band]
                kind, freq, gain, width, angle = 1.0 / TYPES[design], freq_value(hz), (db + 20) / 40, q_value(q), 0.5 + degrees / 90
            for field, value in (("gain", gain), ("freq", freq), ("width", width), ("angle", angle), ("level", level),
                                 ("type", kind), ("bypass", "0"), ("solo", "0")):
                attributes.append(f'{field}{band}="{text(value)}"')
        with open(os.path.join(folder, name + ".xml"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n\n<MYPLUGINSETTINGS ' + "\n    ".join(attributes) + "/>\n")


if __name__ == "__main__":
    main()
