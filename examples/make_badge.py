#!/usr/bin/env python3
"""Draws badge.bmp, the example picture: a 296 x 128 name badge in the panel's four classes
(white, mid grey, dark and red), written as an uncompressed 24-bit bottom-up BMP."""
import struct
import sys

WIDTH, HEIGHT = 296, 128
WHITE, GREY, BLACK, RED = (255, 255, 255), (128, 128, 128), (0, 0, 0), (220, 30, 40)
# Swatches the panel cannot show as they are: light grey becomes white; dark red, yellow and
# pink (too light for red) become dark; silver becomes mid grey.
SWATCHES = [(200, 200, 200), (120, 20, 20), (250, 230, 30), (250, 150, 160), (160, 160, 170)]

# A 5 x 7 font for the letters the badge uses.
FONT = {
    "B": ["1111.", "1...1", "1...1", "1111.", "1...1", "1...1", "1111."],
    "M": ["1...1", "11.11", "1.1.1", "1.1.1", "1...1", "1...1", "1...1"],
    "P": ["1111.", "1...1", "1...1", "1111.", "1....", "1....", "1...."],
    "2": [".111.", "1...1", "....1", "..11.", ".1...", "1....", "11111"],
    "E": ["11111", "1....", "1....", "1111.", "1....", "1....", "11111"],
    "D": ["1111.", "1...1", "1...1", "1...1", "1...1", "1...1", "1111."],
    "G": [".111.", "1...1", "1....", "1.111", "1...1", "1...1", ".111."],
    "R": ["1111.", "1...1", "1...1", "1111.", "1.1..", "1..1.", "1...1"],
    "Y": ["1...1", "1...1", ".1.1.", "..1..", "..1..", "..1..", "..1.."],
    "A": [".111.", "1...1", "1...1", "11111", "1...1", "1...1", "1...1"],
    "N": ["1...1", "11..1", "1.1.1", "1..11", "1...1", "1...1", "1...1"],
    "K": ["1...1", "1..1.", "1.1..", "11...", "1.1..", "1..1.", "1...1"],
    "W": ["1...1", "1...1", "1...1", "1.1.1", "1.1.1", "11.11", "1...1"],
    "H": ["1...1", "1...1", "1...1", "11111", "1...1", "1...1", "1...1"],
    "I": ["11111", "..1..", "..1..", "..1..", "..1..", "..1..", "11111"],
    "T": ["11111", "..1..", "..1..", "..1..", "..1..", "..1..", "..1.."],
    "L": ["1....", "1....", "1....", "1....", "1....", "1....", "11111"],
    "C": [".111.", "1...1", "1....", "1....", "1....", "1...1", ".111."],
    " ": ["....."] * 7,
}


def fill(canvas, x0, y0, x1, y1, colour):
    for y in range(max(y0, 0), min(y1, HEIGHT)):
        for x in range(max(x0, 0), min(x1, WIDTH)):
            canvas[y][x] = colour


def text(canvas, x, y, words, scale, colour):
    for letter in words:
        for row, bits in enumerate(FONT[letter]):
            for column, bit in enumerate(bits):
                if bit == "1":
                    fill(canvas, x + column * scale, y + row * scale,
                         x + (column + 1) * scale, y + (row + 1) * scale, colour)
        x += 6 * scale


def badge():
    canvas = [[WHITE] * WIDTH for _ in range(HEIGHT)]
    fill(canvas, 0, 0, WIDTH, 36, RED)
    text(canvas, 10, 8, "BMP2EPD", 3, WHITE)
    fill(canvas, 0, 36, WIDTH, 40, BLACK)
    text(canvas, 10, 52, "GREY", 4, GREY)
    text(canvas, 138, 52, "RED", 4, RED)
    text(canvas, 10, 94, "BLACK AND WHITE", 2, BLACK)
    for i, colour in enumerate(SWATCHES):
        fill(canvas, 196 + 20 * i, 90, 212 + 20 * i, 116, colour)
    fill(canvas, 0, HEIGHT - 4, WIDTH, HEIGHT, BLACK)
    return canvas


def bmp_bytes(canvas):
    stride = (3 * WIDTH + 3) & ~3
    rows = bytearray()
    for row in reversed(canvas):  # BMP rows run bottom-up
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        rows += line + b"\0" * (stride - len(line))
    headers = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    headers += struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return headers + rows


if __name__ == "__main__":
    with open(sys.argv[1] if len(sys.argv) > 1 else "badge.bmp", "wb") as out:
        out.write(bmp_bytes(badge()))
