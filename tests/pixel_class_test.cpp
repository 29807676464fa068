#include "planes/pixel_class.h"

#include <gtest/gtest.h>

namespace {

using bmp2epd::classify_pixel;
using bmp2epd::PlanePixel;

struct ClassCase {
  std::uint8_t r, g, b;
  PlanePixel expected;
};

constexpr PlanePixel as_red{0, true};
constexpr PlanePixel as_white{0, false};
constexpr PlanePixel as_mid_grey{1, false};
constexpr PlanePixel as_dark{3, false};

// Each band edge from both sides, on each channel in turn.
// clang-format off
constexpr ClassCase band_edges[] = {
    // red: R above 171, G and B below 85
    {172, 84, 84, as_red}, {255, 0, 0, as_red}, {171, 84, 84, as_dark},
    {172, 85, 84, as_dark}, {172, 84, 85, as_dark}, {255, 0, 255, as_dark}, {0, 0, 255, as_dark},
    // white: all above 171
    {172, 172, 172, as_white}, {255, 255, 255, as_white}, {171, 172, 172, as_dark},
    {172, 171, 172, as_dark}, {172, 172, 171, as_dark}, {255, 255, 0, as_dark},
    // mid grey: all from 86 to 170
    {86, 86, 86, as_mid_grey}, {170, 170, 170, as_mid_grey}, {128, 100, 150, as_mid_grey},
    {85, 86, 86, as_dark}, {86, 85, 86, as_dark}, {86, 86, 85, as_dark},
    {171, 170, 170, as_dark}, {170, 171, 170, as_dark}, {170, 170, 171, as_dark},
    // 85 and 171 belong to no band
    {85, 85, 85, as_dark}, {171, 171, 171, as_dark}, {0, 0, 0, as_dark},
};
// clang-format on

TEST(PixelClass, EveryBandEdge) {
  for (const auto& c : band_edges) {
    EXPECT_EQ(classify_pixel(c.r, c.g, c.b), c.expected)
        << "(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
  }
}

// The classes as their definitions read, one test after another.
PlanePixel as_defined(int r, int g, int b) {
  const auto low = [](int v) { return v < 85; };
  const auto mid = [](int v) { return v >= 86 && v <= 170; };
  const auto high = [](int v) { return v > 171; };
  if (high(r) && low(g) && low(b)) return as_red;
  if (high(r) && high(g) && high(b)) return as_white;
  if (mid(r) && mid(g) && mid(b)) return as_mid_grey;
  return as_dark;
}

// Every mix of values from both sides of each band edge, and inside each band.
TEST(PixelClass, EveryMixOfBandValues) {
  constexpr int values[] = {0, 84, 85, 86, 128, 170, 171, 172, 255};
  for (const int r : values) {
    for (const int g : values) {
      for (const int b : values) {
        EXPECT_EQ(classify_pixel(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                 static_cast<std::uint8_t>(b)),
                  as_defined(r, g, b))
            << "(" << r << ", " << g << ", " << b << ")";
      }
    }
  }
}

}  // namespace
