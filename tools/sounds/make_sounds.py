#!/usr/bin/env python3
"""Writes the app bundle's sounds as small linear-PCM CAF files (a plain tone each), with nothing but the
standard library. Run from the repository root:

    python3 tools/sounds/make_sounds.py
"""

import math
import os
import struct

# name -> (seconds, tone in Hz)
SOUNDS = {
    "Pushin": (0.4, 880.0),
}

RATE = 8000


def caf(seconds, tone):
    frames = int(RATE * seconds)
    samples = b"".join(
        struct.pack(">h", int(12000 * math.sin(2 * math.pi * tone * i / RATE) * min(1.0, (frames - i) / 400)))
        for i in range(frames)
    )
    # desc: sample rate, 'lpcm', flags (big-endian signed integers), bytes per packet, frames per packet,
    # channels, bits per channel.
    desc = struct.pack(">d4sIIIII", float(RATE), b"lpcm", 0, 2, 1, 1, 16)
    data = struct.pack(">I", 0) + samples
    return (b"caff" + struct.pack(">HH", 1, 0) + b"desc" + struct.pack(">q", len(desc)) + desc + b"data" +
            struct.pack(">q", len(data)) + data)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")
    for name, (seconds, tone) in sorted(SOUNDS.items()):
        path = os.path.join(root, name + ".caf")
        with open(path, "wb") as out:
            out.write(caf(seconds, tone))
        print(os.path.relpath(path, os.path.join(root, "..")))


if __name__ == "__main__":
    main()
