from PIL import Image, ImageOps

DITHER = Image.Dither.FLOYDSTEINBERG  # photos and gradients; Image.Dither.NONE for line art

colours = list(Image.open("panel-palette.ppm").convert("RGB").getdata())
palette = Image.new("P", (1, 1))
palette.putpalette([channel for colour in colours for channel in colour] * 64)

picture = Image.open("picture.png").convert("RGBA")
# picture = picture.rotate(-90, expand=True)  # turned clockwise by 90, for a panel on its side
# picture = ImageOps.fit(picture, (128, 296))  # fitted and cut to a 128 x 296 panel
white = Image.new("RGBA", picture.size, "white")
on_white = Image.alpha_composite(white, picture).convert("RGB")
on_white.quantize(palette=palette, dither=DITHER).convert("RGB").save("picture.bmp")
