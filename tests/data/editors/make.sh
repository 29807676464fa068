#!/bin/sh
# Makes the editor-written test pictures from source.ppm with Debian's imagemagick,
# python3-pil and netpbm. The files are committed; this records how they were made.
set -e
cd "$(dirname "$0")"
/usr/bin/convert source.ppm imagemagick-default.bmp
/usr/bin/convert source.ppm -type truecolor BMP3:imagemagick-bmp3.bmp
/usr/bin/python3 -c 'from PIL import Image; Image.open("source.ppm").convert("RGB").save("pillow.bmp")'
ppmtobmp source.ppm > ppmtobmp-default.bmp
ppmtobmp -bpp=24 source.ppm > ppmtobmp-24.bmp
