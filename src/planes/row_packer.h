// Packs one stored row of a 24-bit picture into its grey bytes and its red bytes: the portable
// way, with SSSE3 sixteen pixels at a time, or with AVX2 thirty-two.
#pragma once

#include <cstddef>
#include <cstdint>

#include "planes/instruction_set.h"

namespace bmp2epd {

// Where one row of each plane goes.
struct PlaneRows {
  std::uint8_t* grey;
  std::uint8_t* red;
};

// Packs width pixels, 3 bytes each (blue, green, red), into grey_row_bytes(width) grey bytes
// and red_row_bytes(width) red bytes, each of which it fills. set must run here.
void pack_row(InstructionSet set, const std::uint8_t* pixels, std::size_t width, PlaneRows out);

}  // namespace bmp2epd
