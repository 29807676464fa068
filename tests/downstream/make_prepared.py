#!/usr/bin/env python3
"""Draws the downstream project's pictures that must be prepared, with Pillow: logo.png, a logo
with transparency around it (a red disc, a black square, a half-transparent blue bar), and
photo.jpg, a photo-like orange-to-navy swirl.
    make_prepared.py FOLDER"""
import math
import sys
from pathlib import Path

from PIL import Image, ImageDraw

folder = Path(sys.argv[1])
logo = Image.new("RGBA", (100, 60), (0, 0, 0, 0))
draw = ImageDraw.Draw(logo)
draw.ellipse((8, 8, 52, 52), fill=(255, 0, 0, 255))
draw.rectangle((60, 12, 94, 48), fill=(0, 0, 0, 255))
draw.rectangle((5, 45, 95, 58), fill=(0, 0, 255, 128))
logo.save(folder / "logo.png")

width, height = 320, 160
orange, navy = (255, 165, 0), (0, 0, 128)
photo = Image.new("RGB", (width, height))
pixels = []
for y in range(height):
    for x in range(width):
        angle = math.atan2(y - height / 2, x - width / 2)
        t = (y / height + 0.25 * math.sin(3 * angle + x / 40)) % 1.0
        pixels.append(tuple(round(a + (b - a) * t) for a, b in zip(orange, navy)))
photo.putdata(pixels)
photo.save(folder / "photo.jpg", quality=90)
