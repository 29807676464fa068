// Putting a picture into the colours that a panel shows, dithered or not.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "planes/palette.h"
#include "prepare/colour_space.h"
#include "prepare/picture.h"

namespace bmp2epd {

enum class Dither {
  none,             // each pixel its nearest colour: flat areas stay flat
  floyd_steinberg,  // the error spread over four neighbours: the closest in tone
  atkinson,         // three quarters of the error over six: more contrast, less noise
};

// Rows top first, for each pixel the index of its colour in the palette's colours.
struct PanelPicture {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::vector<std::uint8_t> indices;
};

// Transparency is laid on white first. Undithered, each pixel takes the panel colour nearest
// to it as a person sees colours (CIE L*a*b*; lightness alone on a panel without red).
// Dithered, the error is spread in linear light, where the eye adds neighbouring pixels up,
// along the panel's own scale: brightness alone on a panel without red, brightness and redness
// on one with red. Either way red goes only where the picture is red or near it, so that skin,
// wood and sky get no red speckle.
PanelPicture in_panel_colours(const Picture& picture, const Palette& palette, Dither dither);

// Nearly a whole picture in one colour, which the picture itself has far less of: a dark photo
// undithered on black and white, say.
struct Collapse {
  std::size_t colour = 0;   // its index in the palette's colours
  double share = 0;         // of the prepared picture's pixels
  double source_share = 0;  // of the picture's pixels that look the same or nearly
};

// Where more than most_collapsed_share of the prepared pixels are one colour, and the picture
// had clearly fewer pixels near it; otherwise nothing.
std::optional<Collapse> collapse_of(const Picture& picture, const PanelPicture& prepared,
                                    const Palette& palette);
inline constexpr double most_collapsed_share = 0.95;

// How red a colour is taken to be, from 0 to 1: 0 for every colour whose hue and chroma are
// not near red's, which red is never spent on.
float redness_of(const Lab& colour);

}  // namespace bmp2epd
