// The panels that the tools write for, the colours each of them shows, and the size of one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace bmp2epd {

// A panel's kind, and the layout that its display libraries draw.
enum class LayoutKind {
  planes,  // bmp2epd's own two planes, as they are: for firmware that reads them itself
  bwr,     // a black and a red plane, 1 bit a pixel each: black/white/red panels
  bw,      // a black plane, 1 bit a pixel: black/white panels
  grey4,   // 2 bits a pixel, 3 white to 0 black: four-grey panels
};

inline constexpr std::array<LayoutKind, 4> layout_kinds = {LayoutKind::planes, LayoutKind::bwr,
                                                           LayoutKind::bw, LayoutKind::grey4};

const char* layout_name(LayoutKind kind);
std::optional<LayoutKind> layout_kind_named(std::string_view name);
// Every kind's name, in the order of layout_kinds: the values that an option takes.
std::vector<std::string> layout_names();

// The kinds as the layout program's usage and help list them: "planes (bmp2epd's two planes),
// bwr (...), bw (...) or grey4 (2 bits a pixel)".
std::string layout_choices();

// A colour as the panel shows it and as a prepared picture holds it.
struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colours of the classes, each in the middle of its class's channel bands, which a prepared
// picture holds and the planes' own panel shows (planes/palette.h has every panel's colours).
inline constexpr Rgb white_colour{255, 255, 255};
inline constexpr Rgb mid_grey_colour{128, 128, 128};
inline constexpr Rgb dark_grey_colour{64, 64, 64};  // grey level 2, which bmp2epd never writes
inline constexpr Rgb black_colour{0, 0, 0};
inline constexpr Rgb red_colour{255, 0, 0};

// The panel's size in pixels.
struct PanelSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// A whole number in decimal digits alone, without a sign or leading zeros, up to most: "020"
// is twenty to a person and sixteen to a C-style parser, so neither reading is taken.
std::optional<int> decimal_number(const std::string& text, int most);

// The most pixels across or down a size may give: a C int's, which every tool counts in.
inline constexpr std::int64_t most_panel_side = 2147483647;

// "<width>x<height>", each a decimal number from 1 to most_panel_side; or what is wrong with it,
// in words that follow the text ("is not WIDTHxHEIGHT, such as 296x128").
Result<PanelSize, std::string> panel_size_of(const std::string& text);

}  // namespace bmp2epd
