// How each layout's arrays hold a picture's pixels: the one description that writing a layout,
// reading one back and drawing it as its panel shows it all take. A new layout is an entry of
// layout_arrays, with what each of its arrays holds.
#pragma once

#include <span>
#include <string_view>

#include "planes/panel.h"
#include "planes/planes.h"

namespace bmp2epd {

// Where mid grey goes on a 1-bit plane, which has no grey.
enum class MidGrey {
  checker,  // ink where x + y is odd, on the output's pixel positions
  white,
  black,
};

// Where red goes on a panel without red.
enum class RedAs {
  black,      // ink on a black plane; 0 on four greys
  dark_grey,  // 1 on four greys
  white,      // paper
};

// What a pixel's value in an array says.
enum class ArrayHolds {
  grey_level,  // 2 bits: the planes' grey level, 0 white to 3 black
  red_bit,     // 1 bit: 1 where the pixel is red
  four_greys,  // 2 bits: 3 white to 0 black, red as RedAs says
  black_ink,   // 1 bit: ink where the pixel is dark and not red, which a red plane beside holds
  dark_ink,    // 1 bit: ink where the pixel is dark, or red unless RedAs::white
  red_ink,     // 1 bit: ink where the pixel is red
};

// An array of a layout: it is <name>_<suffix>, its row reader <name>_read_<reader>_row, and
// <NAME>_<row_bytes_macro> the bytes of its row. Every array has the planes' bit order
// (planes/plane_layout.h): rows start a byte, the leftmost pixel in the most significant bits.
struct LayoutArrayShape {
  std::string_view suffix;
  std::string_view reader;
  std::string_view row_bytes_macro;
  int bits_a_pixel;  // 1 or 2
  ArrayHolds holds;
};

// A layout's arrays, in the order that bmp2epd-layout writes them.
std::span<const LayoutArrayShape> layout_arrays(LayoutKind kind);

// Whether the layout's 1-bit arrays have an ink bit (bwr and bw).
bool has_ink_bit(LayoutKind kind);

// How the panel's classes go into a layout's arrays.
struct PixelRules {
  int ink = 1;  // the bit of ink on a 1-bit array; paper is the other
  MidGrey mid = MidGrey::checker;
  RedAs red = RedAs::black;
};

// The rules that bmp2epd-layout takes where it is given none: ink 1, mid grey as a checker, and
// red as black, but as dark grey on four greys, where no other class gives that grey.
PixelRules default_rules(LayoutKind kind);

// The value of paper in an array: of the padding, and of rows below the picture.
unsigned paper_value(ArrayHolds holds, int ink);

// A pixel's value in an array. checker_ink says whether a checkered mid grey is ink where the
// pixel is.
unsigned array_value(ArrayHolds holds, PlanePixel pixel, const PixelRules& rules, bool checker_ink);

// What the panel shows of a pixel whose values in a layout's arrays are these, as a pixel of
// the planes: ink black (a 1-bit layout's red ink red, over its black), paper white, four greys
// as white, mid grey, dark grey and black.
PlanePixel shown_pixel(std::span<const LayoutArrayShape> arrays, std::span<const unsigned> values,
                       int ink);

// What the panel shows of a pixel of the planes that bmp2epd-layout puts on it by the default
// rules, as shown_pixel gives it.
PlanePixel shown_by_default(LayoutKind kind, PlanePixel pixel, bool checker_ink);

}  // namespace bmp2epd
