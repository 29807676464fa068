#!/bin/sh
# Makes README's pictures of the example: the picture, the start of its C source and the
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

# The photo-like example as drawn, converted as it is, and prepared for each panel with
# bmp2epd-prepare, each as the panel shows it (the preview of the panel's layout file).
work=build/landscape
rm -rf "$work" && mkdir -p "$work"
python3 examples/make_landscape.py "$work/landscape.bmp"
convert "$work/landscape.bmp" examples/landscape.png
build/default/bmp2epd "$work/landscape.bmp" "$work/as-is.c" >/dev/null
build/default/bmp2epd-preview "$work/as-is.c" "$work/as-is.bmp" >/dev/null
convert "$work/as-is.bmp" examples/landscape-as-is.png
for panel in bwr bw grey4; do
  build/default/bmp2epd-prepare --for "$panel" --dither floyd-steinberg examples/landscape.png \
    "$work/$panel.bmp" >/dev/null
  build/default/bmp2epd "$work/$panel.bmp" "$work/$panel.c" >/dev/null
  build/default/bmp2epd-layout "$panel" "$work/$panel.c" "$work/$panel.layout" >/dev/null
  build/default/bmp2epd-preview "$work/$panel.layout" "examples/landscape-$panel.png" >/dev/null
done
