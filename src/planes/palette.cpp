/*
 * Keeps a table of colours for each panel kind, takes measured values for them from text, and
 * finds the colour that a pixel of the planes shows as. A palette starts as a copy of its kind's
 * table; measuring replaces the shown values, while names, order and written values stay. Pixels
 * and table meet through colour names, so a name used in the pixel lookup must be spelt as in the
 * tables.
 */
#include "planes/palette.h"

#include <algorithm>
#include <array>
#include <optional>

#include "planes/layout_pixels.h"

namespace bmp2epd {

namespace {

constexpr PanelColour white{"white", white_colour, white_colour};
constexpr PanelColour mid_grey{"mid-grey", mid_grey_colour, mid_grey_colour};
constexpr PanelColour black{"black", black_colour, black_colour};
constexpr PanelColour red{"red", red_colour, red_colour};
// The two greys of a four-grey panel are the colours whose written and shown values differ: light
// grey is written as 128 but shows as 170, and dark grey is written as red.
constexpr PanelColour light_grey{"light-grey", mid_grey_colour, light_grey_colour};
constexpr PanelColour dark_grey{"dark-grey", red_colour, four_grey_dark_colour};

// The arrays are static because the returned span only points at them. Their order fixes the
// indexes that shown_index returns.
std::span<const PanelColour> ideal_colours(LayoutKind kind) {
  static constexpr std::array<PanelColour, 4> planes = {white, mid_grey, black, red};
  static constexpr std::array<PanelColour, 3> bwr = {white, black, red};
  static constexpr std::array<PanelColour, 2> bw = {white, black};
  static constexpr std::array<PanelColour, 4> grey4 = {white, light_grey, dark_grey, black};
  switch (kind) {
    case LayoutKind::planes: return planes;
    case LayoutKind::bwr: return bwr;
    case LayoutKind::bw: return bw;
    case LayoutKind::grey4: return grey4;
  }
  return {};
}

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// "#rrggbb", in either case.
std::optional<Rgb> colour_of(std::string_view text) {
  constexpr std::size_t length = 7;
  // The exact length keeps every index below in range, the last being 6.
  if (text.size() != length || text[0] != '#') return std::nullopt;
  std::array<std::uint8_t, 3> channels{};
  for (std::size_t c = 0; c < channels.size(); ++c) {
    // Channel c has its digits at 1 + 2c and 2 + 2c: in "#b4302c" channel 0 reads b and 4, which
    // makes 11 * 16 + 4 = 180.
    const auto high = hex_digit(text[1 + 2 * c]);
    const auto low = hex_digit(text[2 + 2 * c]);
    if (!high || !low) return std::nullopt;
    channels[c] = static_cast<std::uint8_t>(*high * 16 + *low);
  }
  return Rgb{channels[0], channels[1], channels[2]};
}

// The text in double quotes. (Built by appending: GCC 12 warns wrongly of "x" + std::string.)
std::string quoted(std::string_view text) {
  std::string out(1, '"');
  out += text;
  out += '"';
  return out;
}

}  // namespace

Palette::Palette(LayoutKind kind) : kind_(kind) {
  const auto ideal = ideal_colours(kind);
  std::copy(ideal.begin(), ideal.end(), colours_.begin());
  count_ = ideal.size();
}

// Works on a fresh palette of the same kind, so this one stays unchanged and its own shown values
// play no part. Entries are taken from left to right and the first wrong one ends the work.
Result<Palette, std::string> Palette::measured(std::string_view text) const {
  Palette palette(kind_);
  std::array<bool, most_colours> given{};
  const std::string panel = std::string("the ") + layout_name(kind_) + " panel";
  while (true) {
    // Without a comma find gives npos, the largest size, so min makes the last entry run to the
    // end of the text.
    const std::size_t comma = std::min(text.find(','), text.size());
    const std::string_view entry = text.substr(0, comma);
    const std::size_t equals = entry.find('=');
    // Empty text and a trailing comma both give an empty entry, which is refused here.
    if (equals == std::string_view::npos) {
      return quoted(entry) + " is not NAME=#rrggbb, such as white=#e8e4d8";
    }
    const std::string_view name = entry.substr(0, equals);
    const auto colours = palette.colours();
    // Names must match exactly: case counts and spaces are not trimmed.
    const auto found = std::find_if(colours.begin(), colours.end(),
                                    [&](const PanelColour& c) { return c.name == name; });
    if (found == colours.end()) {
      return quoted(name) + " is not a colour of " + panel + ", which shows " + names();
    }
    const auto index = static_cast<std::size_t>(found - colours.begin());
    if (given[index]) return std::string(name) + " is given twice";
    const auto colour = colour_of(entry.substr(equals + 1));
    if (!colour) {
      return std::string(name) + "=" + std::string(entry.substr(equals + 1)) +
             " is not #rrggbb, such as #e8e4d8";
    }
    palette.colours_[index].shown = *colour;
    given[index] = true;
    // This must come before the step past the comma, which after the last entry would go beyond
    // the end of the text.
    if (comma == text.size()) break;
    text.remove_prefix(comma + 1);
  }
  // Both palettes are of one kind, so index i means the same colour in given and in this palette's
  // colours_.
  for (std::size_t i = 0; i < count_; ++i) {
    if (!given[i]) {
      return std::string(colours_[i].name) + " is missing: " + panel + " shows " + names();
    }
  }
  return palette;
}

// Only shown values need comparing, since the kind fixes the rest.
bool Palette::is_ideal() const {
  const auto ideal = ideal_colours(kind_);
  return std::equal(ideal.begin(), ideal.end(), colours().begin(),
                    [](const PanelColour& a, const PanelColour& b) { return a.shown == b.shown; });
}

// The search stops at the last colour without comparing its name, so the index stays in range but
// a name the panel lacks would give the last colour.
std::size_t Palette::index_named(std::string_view name) const {
  std::size_t index = 0;
  while (index + 1 < count_ && colours_[index].name != name) ++index;
  return index;
}

std::size_t Palette::shown_index(PlanePixel pixel, bool odd) const {
  const PlanePixel shown = shown_by_default(kind_, pixel, odd);
  // Red is tested after the default mapping, and the level of a red pixel is then ignored.
  if (shown.red) return index_named("red");
  // The colour of each grey level that a panel shows; a 1-bit panel shows only 0 and 3.
  using Names = std::array<std::string_view, 4>;
  constexpr Names planes_names{"white", "mid-grey", "black", "black"};
  constexpr Names four_grey_names{"white", "light-grey", "dark-grey", "black"};
  constexpr Names one_bit_names{"white", "black", "black", "black"};
  const Names& names = kind_ == LayoutKind::planes  ? planes_names
                       : kind_ == LayoutKind::grey4 ? four_grey_names
                                                    : one_bit_names;
  return index_named(names[shown.level]);
}

Rgb Palette::shown(PlanePixel pixel, bool odd) const {
  // Level 2 is not a colour of the planes' panel: bmp2epd never writes it.
  if (kind_ == LayoutKind::planes && !pixel.red && pixel.level == 2) return dark_grey_colour;
  return colours_[shown_index(pixel, odd)].shown;
}

std::string Palette::names() const {
  std::string text;
  const auto colours = this->colours();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // The last name is joined by "and": two colours give "white and black", without a comma.
    if (i > 0) text += i + 1 == colours.size() ? " and " : ", ";
    text += colours[i].name;
  }
  return text;
}

}  // namespace bmp2epd
