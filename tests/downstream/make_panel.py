#!/usr/bin/env python3
"""Writes an 800 x 480 24-bit BMP, a panel's size, with every class of pixel in bands and a
mesh, whose planes are larger than an AVR array holds:  make_panel.py OUT.bmp"""
import struct
import sys

WIDTH, HEIGHT = 800, 480
stride = (3 * WIDTH + 3) & ~3
colours = [(255, 255, 255), (255, 0, 0), (128, 128, 128), (0, 0, 0), (40, 200, 90)]
rows = []
for y in range(HEIGHT - 1, -1, -1):
    row = bytearray()
    for x in range(WIDTH):
        r, g, b = colours[(x // 7 + y // 5 + (x * y) % 3) % len(colours)]
        row += bytes((b, g, r))
    rows.append(bytes(row) + bytes(stride - 3 * WIDTH))
pixels = b"".join(rows)
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
with open(sys.argv[1], "wb") as out:
    out.write(header + info + pixels)
