/*
 * Converts pixels between the planes' form and the values held in each layout's arrays, in both
 * directions. Constant tables describe each layout's arrays, and what an array holds picks the
 * rule: array_value encodes a pixel for one array, and shown_pixel folds one value from each array
 * back into a pixel. shown_by_default chains the two, so its result shows what a layout loses.
 * Values must stand in the same order as the table's arrays, and nothing is kept between calls.
 */
#include "planes/layout_pixels.h"

#include <array>

namespace bmp2epd {

namespace {

constexpr unsigned darkest_level = 3;
constexpr unsigned four_grey_white = 3;

constexpr std::array<LayoutArrayShape, 2> planes_arrays = {
    LayoutArrayShape{"grey_2bpp", "grey", "WIDTH_GREY_BYTES", 2, ArrayHolds::grey_level},
    LayoutArrayShape{"red_1bpp", "red", "WIDTH_RED_BYTES", 1, ArrayHolds::red_bit}};
constexpr std::array<LayoutArrayShape, 2> bwr_arrays = {
    LayoutArrayShape{"black", "black", "WIDTH_BYTES", 1, ArrayHolds::black_ink},
    LayoutArrayShape{"red", "red", "WIDTH_BYTES", 1, ArrayHolds::red_ink}};
constexpr std::array<LayoutArrayShape, 1> bw_arrays = {
    LayoutArrayShape{"black", "black", "WIDTH_BYTES", 1, ArrayHolds::dark_ink}};
constexpr std::array<LayoutArrayShape, 1> grey4_arrays = {
    LayoutArrayShape{"grey", "grey", "WIDTH_BYTES", 2, ArrayHolds::four_greys}};

bool is_ink(ArrayHolds holds) {
  return holds == ArrayHolds::black_ink || holds == ArrayHolds::dark_ink ||
         holds == ArrayHolds::red_ink;
}

// Dark enough for ink on a 1-bit array: dark grey and black, and mid grey where the rules put
// it.
bool dark_for_ink(PlanePixel pixel, const PixelRules& rules, bool checker_ink) {
  // checker_ink counts only under MidGrey::checker; the other two settings ignore the position.
  const bool mid_is_ink =
      rules.mid == MidGrey::black || (rules.mid == MidGrey::checker && checker_ink);
  return pixel.level >= 2 || (pixel.level == 1 && mid_is_ink);
}

}  // namespace

std::span<const LayoutArrayShape> layout_arrays(LayoutKind kind) {
  switch (kind) {
    case LayoutKind::planes: return planes_arrays;
    case LayoutKind::bwr: return bwr_arrays;
    case LayoutKind::bw: return bw_arrays;
    case LayoutKind::grey4: return grey4_arrays;
  }
  // A kind outside the enum gets an empty span, so loops over its arrays do nothing.
  return {};
}

bool has_ink_bit(LayoutKind kind) {
  for (const LayoutArrayShape& array : layout_arrays(kind)) {
    // The planes' red_bit is one bit wide but is not ink, so the planes layout answers false.
    if (is_ink(array.holds)) return true;
  }
  return false;
}

PixelRules default_rules(LayoutKind kind) {
  return {1, MidGrey::checker, kind == LayoutKind::grey4 ? RedAs::dark_grey : RedAs::black};
}

unsigned paper_value(ArrayHolds holds, int ink) {
  if (holds == ArrayHolds::four_greys) return four_grey_white;
  // ink must be 0 or 1: ink 1 gives paper 0, ink 0 gives paper 1, and a larger ink would wrap
  // round.
  if (is_ink(holds)) return 1U - static_cast<unsigned>(ink);
  return 0;  // the planes' white, not red
}

unsigned array_value(ArrayHolds holds, PlanePixel pixel, const PixelRules& rules,
                     bool checker_ink) {
  const auto ink = static_cast<unsigned>(rules.ink);
  const unsigned paper = paper_value(holds, rules.ink);
  switch (holds) {
    case ArrayHolds::grey_level: return pixel.level;
    case ArrayHolds::red_bit: return pixel.red ? 1U : 0U;
    case ArrayHolds::four_greys:
      // White, level 0, becomes 3 and black, level 3, becomes 0; a level above 3 would wrap.
      if (!pixel.red) return four_grey_white - pixel.level;  // the levels run the other way
      switch (rules.red) {
        case RedAs::black: return 0;
        case RedAs::dark_grey: return 1;
        case RedAs::white: return four_grey_white;
      }
      return four_grey_white;
    case ArrayHolds::black_ink:
      // A red pixel stays paper here whatever rules.red says, since the red array beside this one
      // carries it.
      return !pixel.red && dark_for_ink(pixel, rules, checker_ink) ? ink : paper;
    case ArrayHolds::dark_ink: {
      // With one bit, RedAs::black and RedAs::dark_grey both come out as ink, and a red pixel's
      // level is not looked at.
      const bool dark =
          pixel.red ? rules.red != RedAs::white : dark_for_ink(pixel, rules, checker_ink);
      return dark ? ink : paper;
    }
    case ArrayHolds::red_ink: return pixel.red ? ink : paper;
  }
  return paper;
}

PlanePixel shown_pixel(std::span<const LayoutArrayShape> arrays, std::span<const unsigned> values,
                       int ink) {
  PlanePixel pixel;
  // Held until every array is read, so that red wins over black whichever array comes first.
  bool black = false;
  for (std::size_t a = 0; a < arrays.size(); ++a) {
    const unsigned value = values[a];
    const bool inked = value == static_cast<unsigned>(ink);
    switch (arrays[a].holds) {
      case ArrayHolds::grey_level: pixel.level = value; break;
      case ArrayHolds::red_bit: pixel.red = value != 0; break;
      // Undoes the reversal in array_value, but not the red: red stored as dark grey, 1, comes
      // back as level 2 and not red.
      case ArrayHolds::four_greys: pixel.level = four_grey_white - value; break;
      case ArrayHolds::black_ink:
      case ArrayHolds::dark_ink: black = inked; break;
      case ArrayHolds::red_ink: pixel.red = inked; break;
    }
  }
  // A 1-bit layout's panel shows its red ink over its black.
  if (black && !pixel.red) pixel.level = darkest_level;
  return pixel;
}

PlanePixel shown_by_default(LayoutKind kind, PlanePixel pixel, bool checker_ink) {
  const auto arrays = layout_arrays(kind);
  const PixelRules rules = default_rules(kind);
  // Two slots fit the largest table; a layout with more arrays needs more here. first() below
  // drops the slot that a one-array layout leaves unused.
  std::array<unsigned, 2> values{};
  for (std::size_t a = 0; a < arrays.size(); ++a) {
    values[a] = array_value(arrays[a].holds, pixel, rules, checker_ink);
  }
  return shown_pixel(arrays, std::span(values).first(arrays.size()), rules.ink);
}

}  // namespace bmp2epd
