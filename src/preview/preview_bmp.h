// Draws the two planes as the panel will show them, as a 24-bit BMP file.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "preview/c_source_reader.h"

namespace bmp2epd {

// How many pixels the panel shows in each class.
struct ClassCounts {
  std::uint64_t white = 0;     // grey level 0
  std::uint64_t mid_grey = 0;  // grey level 1
  std::uint64_t dark = 0;      // grey levels 2 and 3
  std::uint64_t red = 0;       // red bit set, whatever the grey level
};

struct Preview {
  std::vector<std::uint8_t> bmp;  // the whole file
  ClassCounts counts;
};

// A 40-byte header and bottom-up rows padded to 4 bytes: red (255, 0, 0) where the red bit is
// set, otherwise white, mid grey (128, 128, 128), dark grey (64, 64, 64) or black by grey
// level. Nothing when the picture is too large for a BMP file (4 GiB).
std::optional<Preview> make_preview(const SourcePlanes& planes);

}  // namespace bmp2epd
