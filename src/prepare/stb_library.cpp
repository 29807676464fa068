// The decoding and resizing library (Debian's libstb-dev headers), compiled once, here: only
// the formats that bmp2epd-prepare reads, from memory, so that every file is opened by the
// program's own code, wide paths on Windows too.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_PNM
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
