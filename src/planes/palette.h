// The colours that a panel shows: which class of bmp2epd's planes carries each of them, and what
// the panel really shows for it, measured where a palette says so.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "planes/panel.h"
#include "planes/planes.h"
#include "platform/status.h"

namespace bmp2epd {

// One colour of a panel.
struct PanelColour {
  std::string_view name;  // as a palette names it: "white", "light-grey", "red", ...
  Rgb written;            // what a prepared picture holds for it: a colour of one class
  Rgb shown;              // what the panel shows
};

// A four-grey panel's greys between white and black, as such panels show them.
inline constexpr Rgb light_grey_colour{170, 170, 170};
inline constexpr Rgb four_grey_dark_colour{85, 85, 85};

// A panel's colours, in a fixed order for each kind. bmp2epd's planes have no fourth grey, so a
// four-grey panel's dark grey travels in the red class, which that panel has no use for.
class Palette {
 public:
  static constexpr std::size_t most_colours = 4;

  // The colours as an ideal panel of the kind shows them.
  explicit Palette(LayoutKind kind);

  // This palette with the colours that text gives, "white=#e8e4d8,black=#262626,red=#b4302c":
  // every colour of the panel once, each as #rrggbb. Or why not, in a few words that name the
  // wrong part.
  Result<Palette, std::string> measured(std::string_view text) const;

  LayoutKind kind() const { return kind_; }
  std::span<const PanelColour> colours() const { return std::span(colours_).first(count_); }
  // Every colour as an ideal panel shows it.
  bool is_ideal() const;

  // What the panel shows for a pixel of bmp2epd's planes, as bmp2epd-layout puts it on that
  // panel by default: on a 1-bit panel mid grey is a checker, ink where x + y is odd; without
  // red, red is black on bw and dark grey on four greys. odd: whether x + y is odd.
  Rgb shown(PlanePixel pixel, bool odd) const;
  // Which of colours() the panel shows for such a pixel. The planes' level 2, which bmp2epd never
  // writes and the planes' panel has no colour for, is taken as its black.
  std::size_t shown_index(PlanePixel pixel, bool odd) const;

  // "white, light-grey, dark-grey and black".
  std::string names() const;

 private:
  // The place among colours() of the colour named so; the panel must have it.
  std::size_t index_named(std::string_view name) const;

  LayoutKind kind_;
  std::array<PanelColour, most_colours> colours_{};
  std::size_t count_ = 0;
};

}  // namespace bmp2epd
