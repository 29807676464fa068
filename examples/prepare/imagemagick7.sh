magick 'picture.png[0]' -colorspace sRGB -background white -alpha remove -alpha off \
  -dither FloydSteinberg -remap panel-palette.ppm -type truecolor BMP3:picture.bmp
