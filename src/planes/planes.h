// The two planes of a picture held in memory, and how their pixels are read back: one at a
// time, or four at a time for the programs that draw whole rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "planes/plane_layout.h"

namespace bmp2epd {

// One pixel of the planes: its grey level (0 white, 1 mid grey, 2 dark grey, 3 dark) and its
// red bit. bmp2epd never writes level 2, but a hand-edited file may hold it.
struct PlanePixel {
  unsigned level = 0;
  bool red = false;
  friend bool operator==(const PlanePixel&, const PlanePixel&) = default;
};

// Four pixels side by side are one byte of the grey plane and four bits of the red plane. A
// group's index, grey byte x 16 + red bits, looks up a table of what the four pixels give.
inline constexpr std::size_t pixels_a_group = grey_pixels_a_byte;
inline constexpr std::size_t group_indexes = std::size_t{256} * 16;

inline constexpr std::array<PlanePixel, pixels_a_group> pixels_of_group(std::size_t index) {
  const auto grey = static_cast<unsigned>(index >> 4);
  const auto red = static_cast<unsigned>(index & 15U);
  std::array<PlanePixel, pixels_a_group> pixels{};
  for (std::size_t k = 0; k < pixels_a_group; ++k) {
    pixels[k] = {grey >> grey_shift_of(static_cast<std::int64_t>(k)) & 3U,
                 (red >> (pixels_a_group - 1 - k) & 1U) != 0};
  }
  return pixels;
}

// Fills table[index] with make(pixels_of_group(index)) for every group.
template <typename Table, typename Make>
constexpr void fill_group_table(Table& table, Make&& make) {
  for (std::size_t index = 0; index < group_indexes; ++index) {
    table[index] = make(pixels_of_group(index));
  }
}

// A picture's planes as bmp2epd's file holds them, read back by a program.
struct SourcePlanes {
  std::int32_t width = 0;           // WIDTH_PIXELS
  std::int32_t height = 0;          // HEIGHT_PIXELS
  std::int32_t grey_row_bytes = 0;  // WIDTH_GREY_BYTES
  std::int32_t red_row_bytes = 0;   // WIDTH_RED_BYTES
  std::vector<std::uint8_t> grey;   // Grey_2BPP, rows top first
  std::vector<std::uint8_t> red;    // Red_1BPP, rows top first

  // Pixel (x, y), row 0 at the top.
  PlanePixel pixel(std::int64_t x, std::int64_t y) const {
    const auto row = static_cast<std::size_t>(y);
    const std::uint8_t grey_byte = grey[row * static_cast<std::size_t>(grey_row_bytes) +
                                        static_cast<std::size_t>(grey_byte_of(x))];
    const std::uint8_t red_byte = red[row * static_cast<std::size_t>(red_row_bytes) +
                                      static_cast<std::size_t>(red_byte_of(x))];
    return {grey_byte >> grey_shift_of(x) & 3U, (red_byte >> red_shift_of(x) & 1U) != 0};
  }

  // The index of group g of row y.
  std::size_t group_index(std::size_t y, std::size_t g) const {
    const std::uint8_t grey_byte = grey[y * static_cast<std::size_t>(grey_row_bytes) + g];
    const std::uint8_t red_byte = red[y * static_cast<std::size_t>(red_row_bytes) + g / 2];
    return grey_byte * std::size_t{16} + (g % 2 == 0 ? red_byte >> 4 : red_byte & 15U);
  }

  // Calls visit(p, first, second) with the indexes of groups 2p and 2p + 1 of row y, for the
  // first pairs pairs: the groups of one byte of the red plane.
  template <typename Visit>
  void for_each_group_pair(std::size_t y, std::size_t pairs, Visit&& visit) const {
    const std::uint8_t* grey_row = grey.data() + y * static_cast<std::size_t>(grey_row_bytes);
    const std::uint8_t* red_row = red.data() + y * static_cast<std::size_t>(red_row_bytes);
    for (std::size_t p = 0; p < pairs; ++p) {
      const unsigned red_byte = red_row[p];
      visit(p, grey_row[2 * p] * std::size_t{16} + (red_byte >> 4),
            grey_row[2 * p + 1] * std::size_t{16} + (red_byte & 15U));
    }
  }

  // Calls visit(g, index) for the first groups groups of row y, in order.
  template <typename Visit>
  void for_each_group(std::size_t y, std::size_t groups, Visit&& visit) const {
    for_each_group_pair(y, groups / 2, [&](std::size_t p, std::size_t first, std::size_t second) {
      visit(2 * p, first);
      visit(2 * p + 1, second);
    });
    if (groups % 2 != 0) visit(groups - 1, group_index(y, groups - 1));
  }
};

}  // namespace bmp2epd
