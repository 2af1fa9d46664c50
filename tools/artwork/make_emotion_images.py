#!/usr/bin/env python3
"""Writes the placeholder pictures of the chat's emotion tables: plain faces standing in for the designers' images.

Each picture is a round face on a clear ground, 60 x 60 points as the emotion panel's grid shows it, drawn at 1x
and 2x: the custom emotions ("def_0000happy" ...) in colours that turn with their place on the panel, the emoji
code pictures ("u1f60a" ...) in yellow and the animated group's pictures ("section0_emotion0" to 15) in blue,
each with its own eyes and mouth so that neighbours can be told apart. Demo0.gif and Demo1.gif are the animated
group's two files: a face that blinks, and one that nods. The names come from src/chat/EmotionTables.inc, so a
row added there gets its picture here. Run from the repository root:

    python3 tools/artwork/make_emotion_images.py

The pictures are committed under resources/images (the GIFs under resources/); run again after changing a face.
"""

import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_introduction_gif import lzw, sub_blocks  # noqa: E402
from make_placeholder_images import coverage, png, ring  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SIDE = 60
DARK = (70, 50, 30)
COLOURS = [(255, 204, 51), (255, 153, 102), (153, 204, 102), (102, 178, 255), (204, 153, 255), (255, 128, 160),
           (120, 210, 200)]
YELLOW = (255, 210, 60)
BLUE = (110, 170, 255)

# Eyes: dots, closed lines, a wink, crosses. Mouths: smile, frown, flat, open, grin.
EYES = [
    lambda: [(22, 24, 22, 24), (38, 24, 38, 24)],
    lambda: [(18, 25, 26, 25), (34, 25, 42, 25)],
    lambda: [(22, 24, 22, 24), (34, 25, 42, 25)],
    lambda: [(19, 21, 25, 27), (25, 21, 19, 27), (35, 21, 41, 27), (41, 21, 35, 27)],
]
MOUTHS = [
    lambda: ring(30, 32, 12, 30, 150, 15),
    lambda: ring(30, 50, 11, 210, 330, 15),
    lambda: [(21, 42, 39, 42)],
    lambda: ring(30, 42, 5),
    lambda: [(19, 38, 41, 38)] + ring(30, 38, 11, 0, 180, 15),
]


def face(colour, variant, nod=0):
    """Layers of one face: the disc, then its eyes and mouth, `nod` points lower."""
    eyes = [(x0, y0 + nod, x1, y1 + nod) for (x0, y0, x1, y1) in EYES[variant % len(EYES)]()]
    mouth = [(x0, y0 + nod, x1, y1 + nod) for (x0, y0, x1, y1) in MOUTHS[(variant // len(EYES)) % len(MOUTHS)]()]
    return [(colour, [(30, 30, 30, 30)], 52), (DARK, eyes, 4.5), (DARK, mouth, 3)]


def picture(layers, scale):
    """RGBA rows of the layers over a clear ground."""
    w = h = SIDE * scale
    pixels = [[(0, 0, 0, 0)] * w for _ in range(h)]
    for colour, segments, width in layers:
        for (x, y), a in coverage((SIDE, SIDE), scale, segments, width).items():
            r, g, b, under = pixels[y][x]
            u = under / 255
            out = a + u * (1 - a)
            mix = [round((colour[i] * a + (r, g, b)[i] * u * (1 - a)) / out) for i in range(3)]
            pixels[y][x] = (mix[0], mix[1], mix[2], round(out * 255))
    raw = bytearray()
    for row in pixels:
        raw += b"\x00"
        for p in row:
            raw += bytes(p)
    return w, h, bytes(raw)


def tables():
    with open(os.path.join(ROOT, "src", "chat", "EmotionTables.inc"), encoding="utf-8") as f:
        text = f.read()
    custom = re.findall(r'^VELMO_CUSTOM_EMOTION\("([^"]+)"\)', text, re.M)
    codes = ["u%05x" % int(c, 16) for c in re.findall(r"^VELMO_EMOTION_CODE\(0x([0-9A-Fa-f]+)\)", text, re.M)]
    return custom, codes


def gif(frames, path):
    """A looping GIF of 60 x 60 pixel frames on a four-colour palette with colour 0 transparent."""
    palette = [(255, 255, 255), YELLOW, DARK, (200, 160, 40)]
    out = bytearray(b"GIF89a") + struct.pack("<HHBBB", SIDE, SIDE, 0xF1, 0, 0)
    for colour in palette:
        out += bytes(colour)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for layers, delay in frames:
        _, _, raw = picture(layers, 1)
        indices = []
        for y in range(SIDE):
            row = raw[y * (SIDE * 4 + 1) + 1:(y + 1) * (SIDE * 4 + 1)]
            for x in range(SIDE):
                r, g, b, a = row[x * 4:x * 4 + 4]
                if a < 128:
                    indices.append(0)
                else:
                    indices.append(min(range(1, 4), key=lambda i: sum((palette[i][k] - (r, g, b)[k]) ** 2
                                                                       for k in range(3))))
        out += b"\x21\xF9\x04\x09" + struct.pack("<H", delay) + b"\x00\x00"  # dispose to background, transparent 0
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIDE, SIDE, 0)
        out += b"\x02" + sub_blocks(lzw(indices, 2))
    out += b"\x3B"
    with open(path, "wb") as f:
        f.write(out)
    print(os.path.relpath(path, ROOT))


def main():
    custom, codes = tables()
    images = os.path.join(ROOT, "resources", "images")
    pictures = {}
    for i, name in enumerate(custom):
        pictures["def_" + name] = face(COLOURS[i % len(COLOURS)], i)
    for i, name in enumerate(codes):
        pictures[name] = face(YELLOW, i)
    for i in range(16):
        pictures["section0_emotion%d" % i] = face(BLUE, i)
    for name, layers in sorted(pictures.items()):
        for scale, suffix in ((1, ""), (2, "@2x")):
            path = os.path.join(images, name + suffix + ".png")
            with open(path, "wb") as out:
                out.write(png(*picture(layers, scale)))
            print(os.path.relpath(path, ROOT))
    gif([(face(YELLOW, 0), 80), (face(YELLOW, 1), 20)], os.path.join(ROOT, "resources", "Demo0.gif"))
    gif([(face(YELLOW, 0), 30), (face(YELLOW, 0, nod=4), 30)], os.path.join(ROOT, "resources", "Demo1.gif"))


if __name__ == "__main__":
    main()
