#include "planes/layout_pixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace bmp2epd;

// What each panel shows of a pixel of the planes, said here without the layouts' table: a bwr
// panel shows red and black, a bw panel black (red too, unless it goes white), a four-grey
// panel its greys (red as the rules say), each 1-bit panel mid grey as the rules say.
PlanePixel expected_on_panel(LayoutKind kind, PlanePixel pixel, const PixelRules& rules,
                             bool checker_ink) {
  const bool mid_dark =
      rules.mid == MidGrey::black || (rules.mid == MidGrey::checker && checker_ink);
  const bool dark = pixel.level >= 2 || (pixel.level == 1 && mid_dark);
  switch (kind) {
    case LayoutKind::planes: return pixel;
    case LayoutKind::bwr: return pixel.red ? PlanePixel{0, true} : PlanePixel{dark ? 3U : 0U};
    case LayoutKind::bw:
      if (pixel.red) return {rules.red == RedAs::white ? 0U : 3U};
      return {dark ? 3U : 0U};
    case LayoutKind::grey4:
      if (!pixel.red) return {pixel.level};
      return {rules.red == RedAs::black ? 3U : rules.red == RedAs::dark_grey ? 2U : 0U};
  }
  return {};
}

TEST(LayoutPixels, EveryLayoutShowsWhatItsArraysHold) {
  for (const LayoutKind kind : layout_kinds) {
    const auto arrays = layout_arrays(kind);
    for (const int ink : {0, 1}) {
      for (const MidGrey mid : {MidGrey::checker, MidGrey::white, MidGrey::black}) {
        for (const RedAs red : {RedAs::black, RedAs::dark_grey, RedAs::white}) {
          const PixelRules rules{ink, mid, red};
          for (unsigned level = 0; level < 4; ++level) {
            for (const bool is_red : {false, true}) {
              for (const bool checker_ink : {false, true}) {
                const PlanePixel pixel{level, is_red};
                SCOPED_TRACE(std::string(layout_name(kind)) + " ink " + std::to_string(ink) +
                             " level " + std::to_string(level) + (is_red ? " red" : ""));
                std::vector<unsigned> values;
                for (const auto& array : arrays) {
                  const unsigned value = array_value(array.holds, pixel, rules, checker_ink);
                  ASSERT_LT(value, 1U << array.bits_a_pixel);
                  values.push_back(value);
                }
                EXPECT_EQ(shown_pixel(arrays, values, ink),
                          expected_on_panel(kind, pixel, rules, checker_ink));
              }
            }
          }
        }
      }
    }
  }
}

// Paper is white on every panel, and on a 1-bit array the bit that is not ink.
TEST(LayoutPixels, PaperIsWhiteOnEveryPanel) {
  for (const LayoutKind kind : layout_kinds) {
    const auto arrays = layout_arrays(kind);
    for (const int ink : {0, 1}) {
      std::vector<unsigned> values;
      for (const auto& array : arrays) values.push_back(paper_value(array.holds, ink));
      EXPECT_EQ(shown_pixel(arrays, values, ink), PlanePixel{}) << layout_name(kind);
      for (std::size_t a = 0; a < arrays.size(); ++a) {
        if (arrays[a].bits_a_pixel == 1 && kind != LayoutKind::planes) {
          EXPECT_EQ(values[a], 1U - static_cast<unsigned>(ink)) << layout_name(kind);
        }
      }
    }
  }
}

}  // namespace
