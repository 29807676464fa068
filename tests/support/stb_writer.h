// Writes RGBA pictures as other programs write them, through stb_image_write: baseline JPEG
// files (their transparency dropped) with an EXIF Orientation tag where asked, as phones and
// cameras write them, and PNG files compressed with deflate, as every editor writes them.
#pragma once

#include <cstdint>
#include <vector>

#include "support/png_writer.h"

namespace test {

// A PNG of 8-bit RGBA, its rows compressed.
std::vector<std::uint8_t> compressed_png_of(const RgbaPicture& picture);
// A PNG of 8-bit grey and alpha, the grey taken from each pixel's red.
std::vector<std::uint8_t> grey_alpha_png_of(const RgbaPicture& picture);

// quality from 1 to 100; at 90 and above every colour keeps its full resolution.
std::vector<std::uint8_t> jpeg_of(const RgbaPicture& picture, int quality = 95);

// The JPEG with an EXIF block after its start whose first directory holds the Orientation tag,
// written big-endian ("MM") or little-endian ("II").
std::vector<std::uint8_t> with_exif_orientation(std::vector<std::uint8_t> jpeg,
                                                std::uint16_t orientation, bool big_endian);

}  // namespace test
