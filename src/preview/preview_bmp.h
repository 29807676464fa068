// Draws the two planes as the panel will show them, as a 24-bit BMP file.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

#include "c_source/reader.h"
#include "planes/palette.h"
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

// How many pixels a panel shows in each of its colours, in the order of palette.colours().
using ColourCounts = std::array<std::uint64_t, Palette::most_colours>;
ColourCounts count_shown_colours(const SourcePlanes& planes, const Palette& palette);

// Whether the picture fits a BMP file, whose sizes are 32-bit fields (4 GiB).
bool fits_a_bmp(const SourcePlanes& planes);

// The colours that a panel shows for the planes' pixels, four pixels at a time: for each group's
// index, its pixels' blue, green and red, on rows of even y and of odd y (a checker of mid grey
// starts on the other colour there).
class PreviewColours {
 public:
  explicit PreviewColours(const Palette& palette);

  using Group = std::array<std::uint8_t, 3 * pixels_a_group>;
  const Group& group(std::size_t index, std::size_t y) const { return (*tables_)[y % 2][index]; }

 private:
  std::unique_ptr<std::array<std::array<Group, group_indexes>, 2>> tables_;
};

// Writes a 40-byte header and bottom-up rows padded to 4 bytes, each pixel the colour that the
// panel shows for it. A row at a time: memory does not grow with the picture. The picture must
// fit a BMP.
Status<SystemError> write_preview(std::FILE* out, const SourcePlanes& planes,
                                  const PreviewColours& colours);

// The bytes that draw_row_bgr may write past a row's last pixel.
inline constexpr std::size_t row_slack = 9;

// Row y (from the top) of the preview's picture: 3 bytes a pixel, blue, green and red, into a
// row of 3 x width + row_slack bytes.
void draw_row_bgr(const SourcePlanes& planes, const PreviewColours& colours, std::size_t y,
                  std::span<std::uint8_t> row);

}  // namespace bmp2epd
