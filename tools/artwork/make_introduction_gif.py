#!/usr/bin/env python3
"""Writes resources/introduction.gif: the tips screen's demonstration of the free internet access.

A phone finds the merchant's WiFi (the waves appear one by one), joins it, and the page opens with a check mark.
Six frames of 320 x 250 pixels on a four-colour palette, each with its own delay, written with nothing but the
standard library (the LZW coder below). Run from the repository root:

    python3 tools/artwork/make_introduction_gif.py

The file is committed under resources/; run again after changing a frame here.
"""

import math
import os
import struct

WIDTH, HEIGHT = 320, 250
# Palette: background, outline grey, WiFi green, dark text.
PALETTE = [(232, 244, 222), (162, 162, 162), (85, 183, 0), (51, 51, 51)]
BACKGROUND, GREY, GREEN, DARK = range(4)
# Hundredths of a second per frame: the search lingers, the joined page stays longest.
DELAYS = [60, 40, 40, 40, 80, 150]


def segment(pixels, x0, y0, x1, y1, width, colour):
    half = width / 2
    for y in range(max(0, int(min(y0, y1) - half)), min(HEIGHT, int(max(y0, y1) + half) + 1)):
        for x in range(max(0, int(min(x0, x1) - half)), min(WIDTH, int(max(x0, x1) + half) + 1)):
            dx, dy = x1 - x0, y1 - y0
            length2 = dx * dx + dy * dy
            t = 0 if length2 == 0 else max(0.0, min(1.0, ((x + 0.5 - x0) * dx + (y + 0.5 - y0) * dy) / length2))
            if math.hypot(x + 0.5 - (x0 + t * dx), y + 0.5 - (y0 + t * dy)) <= half:
                pixels[y * WIDTH + x] = colour


def arc(pixels, cx, cy, radius, start, end, width, colour):
    for a in range(start, end, 5):
        r0, r1 = math.radians(a), math.radians(a + 5)
        segment(pixels, cx + radius * math.cos(r0), cy + radius * math.sin(r0), cx + radius * math.cos(r1),
                cy + radius * math.sin(r1), width, colour)


def phone(pixels):
    for s in [(130, 90, 190, 90), (190, 90, 190, 220), (190, 220, 130, 220), (130, 220, 130, 90),
              (150, 208, 170, 208)]:
        segment(pixels, *s, 4, DARK)


def frame(step):
    pixels = [BACKGROUND] * (WIDTH * HEIGHT)
    phone(pixels)
    # The router's waves above the phone: one more on each step of the search, green once joined.
    joined = step >= 4
    for i, radius in enumerate((14, 30, 46)):
        if joined or i < step:
            arc(pixels, 160, 75, radius, 225, 315, 5, GREEN if joined else GREY)
    segment(pixels, 160, 75, 160, 76, 8, GREEN if joined else GREY)
    if step == 5:
        segment(pixels, 145, 155, 157, 167, 6, GREEN)
        segment(pixels, 157, 167, 178, 140, 6, GREEN)
    return pixels


def lzw(pixels, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bits, nbits = bytearray(), 0, 0

    def emit(code, size):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    table = {(i,): i for i in range(clear)}
    size, next_code = min_code_size + 1, end + 1
    emit(clear, size)
    current = (pixels[0],)
    for p in pixels[1:]:
        candidate = current + (p,)
        if candidate in table:
            current = candidate
            continue
        emit(table[current], size)
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table = {(i,): i for i in range(clear)}
            size, next_code = min_code_size + 1, end + 1
        current = (p,)
    emit(table[current], size)
    emit(end, size)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def sub_blocks(data):
    return b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255)) + b"\x00"


def main():
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", WIDTH, HEIGHT, 0xF1, 0, 0)  # a global table of four colours
    for colour in PALETTE:
        out += bytes(colour)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for step, delay in enumerate(DELAYS):
        out += b"\x21\xF9\x04\x00" + struct.pack("<H", delay) + b"\x00\x00"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, WIDTH, HEIGHT, 0)
        out += b"\x02" + sub_blocks(lzw(frame(step), 2))
    out += b"\x3B"
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "introduction.gif")
    with open(path, "wb") as f:
        f.write(out)
    print(os.path.relpath(path, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")))


if __name__ == "__main__":
    main()
