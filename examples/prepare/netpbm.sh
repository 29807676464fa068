pngtopnm -mix -background white picture.png | pnmremap -fs -mapfile=panel-palette.ppm |
  ppmtobmp -bpp=24 > picture.bmp
