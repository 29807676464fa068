// How one pixel shows on the panel: a grey level for the 2-bit plane and a red flag.
//
// Channel bands: below 85 is low, 86 to 170 mid, above 171 high; 85 and 171 belong to none.
// Red is high red with low green and blue; white is high in all three; mid grey is mid in all
// three; anything else (black, dark, yellow, blue, a red too light or too dark) is dark.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "planes/planes.h"

namespace bmp2epd {

// A pixel's class as a set of bits. The classes exclude each other, so at most one is set;
// none set means dark.
inline constexpr std::uint8_t red_class = 1;
inline constexpr std::uint8_t white_class = 2;
inline constexpr std::uint8_t mid_grey_class = 4;

// The channel bands' edges.
inline constexpr unsigned low_band_last = 84;
inline constexpr unsigned mid_band_first = 86;
inline constexpr unsigned mid_band_last = 170;
inline constexpr unsigned high_band_first = 172;

struct ChannelTables {
  // For each value of a channel, the classes that it leaves possible. A pixel's class is what
  // its three channels leave possible together: red[r] & green_blue[g] & green_blue[b].
  std::array<std::uint8_t, 256> red{};
  std::array<std::uint8_t, 256> green_blue{};
  // The grey level for each class set: 0 for red and white, 1 for mid grey, 3 for none.
  std::array<std::uint8_t, 8> grey_level{};
};

constexpr ChannelTables make_channel_tables() {
  ChannelTables t;
  for (std::size_t v = 0; v < 256; ++v) {
    const bool low = v <= low_band_last;
    const bool mid = v >= mid_band_first && v <= mid_band_last;
    const bool high = v >= high_band_first;
    const auto mid_bit = mid ? mid_grey_class : 0;
    t.red[v] = static_cast<std::uint8_t>((high ? red_class | white_class : 0) | mid_bit);
    t.green_blue[v] =
        static_cast<std::uint8_t>((low ? red_class : 0) | (high ? white_class : 0) | mid_bit);
  }
  t.grey_level = {3, 0, 0, 3, 1, 3, 3, 3};
  return t;
}

inline constexpr ChannelTables channel_tables = make_channel_tables();

inline std::uint8_t pixel_class(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return channel_tables.red[r] & channel_tables.green_blue[g] & channel_tables.green_blue[b];
}

// The pixel that a colour gives in the planes: its grey level is 0, 1 or 3, never 2.
inline PlanePixel classify_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const std::uint8_t classes = pixel_class(r, g, b);
  return {channel_tables.grey_level[classes], (classes & red_class) != 0};
}

}  // namespace bmp2epd
