// Packs one stored row of a 24-bit picture into its grey bytes and its red bytes. There is a
// portable way and, on x86-64 processors that have SSSE3, a vector way sixteen pixels at a
// time; both give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bmp2epd {

// Where one row of each plane goes.
struct PlaneRows {
  std::uint8_t* grey;
  std::uint8_t* red;
};

enum class RowPacker { portable, ssse3 };

// Whether this build and this processor can use the packer; the portable one always.
bool runs_here(RowPacker packer);

// The fastest packer that runs here.
RowPacker fastest_row_packer();

// Packs width pixels, 3 bytes each (blue, green, red), into grey_row_bytes(width) grey bytes
// and red_row_bytes(width) red bytes, each of which it fills. packer must run here.
void pack_row(RowPacker packer, const std::uint8_t* pixels, std::size_t width, PlaneRows out);

}  // namespace bmp2epd
