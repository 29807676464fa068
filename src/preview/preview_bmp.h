// Draws the two planes as the panel will show them, as a 24-bit BMP file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "c_source/reader.h"
#include "platform/platform.h"

namespace bmp2epd {

// How many pixels the panel shows in each class.
struct ClassCounts {
  std::uint64_t white = 0;     // grey level 0
  std::uint64_t mid_grey = 0;  // grey level 1
  std::uint64_t dark = 0;      // grey levels 2 and 3
  std::uint64_t red = 0;       // red bit set, whatever the grey level
};

ClassCounts count_classes(const SourcePlanes& planes);

// Whether the picture fits a BMP file, whose sizes are 32-bit fields (4 GiB).
bool fits_a_bmp(const SourcePlanes& planes);

// Writes a 40-byte header and bottom-up rows padded to 4 bytes: red (255, 0, 0) where the red
// bit is set, otherwise white, mid grey (128, 128, 128), dark grey (64, 64, 64) or black by grey
// level. A row at a time: memory does not grow with the picture. The picture must fit a BMP.
Status<SystemError> write_preview(std::FILE* out, const SourcePlanes& planes);

// The bytes that draw_row_bgr may write past a row's last pixel.
inline constexpr std::size_t row_slack = 9;

// Row y (from the top) of the preview's picture: 3 bytes a pixel, blue, green and red, into a
// row of 3 x width + row_slack bytes.
void draw_row_bgr(const SourcePlanes& planes, std::size_t y, std::span<std::uint8_t> row);

}  // namespace bmp2epd
