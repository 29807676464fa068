#!/bin/sh
# Makes the README's pictures of the example: the picture, the start of its C source and the
# preview, as PNG files. Needs the default build (cmake --preset default && cmake --build
# --preset default) and ImageMagick with the DejaVu fonts (Debian: imagemagick fonts-dejavu-core).
set -e
cd "$(dirname "$0")/.."
build/default/bmp2epd examples/badge.bmp examples/badge.c
build/default/bmp2epd-preview examples/badge.c build/badge-preview.bmp
convert examples/badge.bmp examples/badge.png
convert build/badge-preview.bmp examples/badge-preview.png
# The first lines of the source, each cut to its first bytes, as text on a white card.
text=$(head -n 10 examples/badge.c | cut -c 1-44 | sed 's/$/ .../; 1,6s/ ...$//')
convert -size 296x128 -background white -fill black -font DejaVu-Sans-Mono -pointsize 8 \
  -gravity northwest caption:"$text" examples/badge-source.png
