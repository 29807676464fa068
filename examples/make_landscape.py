#!/usr/bin/env python3
"""Draws landscape.png's source, landscape.bmp: a photo-like 296 x 128 scene of smooth
gradients (sky, sun, hills, a red-roofed house), written as an uncompressed 24-bit bottom-up
BMP. Converted as it is, most of it is dark; prepared with a recipe it keeps its look."""
import math
import struct
import sys

WIDTH, HEIGHT = 296, 128


def mix(a, b, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def pixel(x, y):
    sky = mix((120, 170, 230), (235, 240, 250), y / 70)
    colour = sky
    sun = math.hypot(x - 230, y - 30)
    if sun < 30:
        colour = mix((250, 120, 60), sky, (sun - 14) / 16) if sun > 14 else (250, 200, 90)
    far_hill = 78 + 12 * math.sin(x / 37)
    if y > far_hill:
        colour = mix((120, 150, 110), (80, 110, 80), (y - far_hill) / 40)
    near_hill = 96 + 10 * math.sin(x / 23 + 1.5)
    if y > near_hill:
        colour = mix((150, 170, 90), (60, 80, 40), (y - near_hill) / 30)
    if 60 <= x < 110 and 70 <= y < 100:  # the house, lit from the right
        colour = mix((200, 190, 170), (150, 140, 120), (110 - x) / 50)
    roof = 70 - (25 - abs(x - 85)) * 0.8
    if 55 <= x < 115 and roof <= y < 70:
        colour = mix((200, 40, 40), (120, 20, 20), (y - roof) / 20)
    if 78 <= x < 92 and 82 <= y < 100:  # the door
        colour = (70, 50, 40)
    return colour


def main(path):
    stride = (3 * WIDTH + 3) & ~3
    rows = bytearray()
    for y in reversed(range(HEIGHT)):  # bottom-up
        row = bytearray()
        for x in range(WIDTH):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        rows += row + bytes(stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + rows)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "landscape.bmp")
