// Putting a picture into the colours that a panel shows, dithered or not.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "planes/panel.h"
#include "prepare/picture.h"

namespace bmp2epd {

enum class Dither {
  none,             // each pixel its nearest colour: flat areas stay flat
  floyd_steinberg,  // the error spread over four neighbours: the closest in tone
  atkinson,         // three quarters of the error over six: more contrast, less noise
};

// Rows top first, a colour of colours_shown(kind) for each pixel, by its index there.
struct PanelPicture {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::span<const Rgb> colours;
  std::vector<std::uint8_t> indices;
};

// Transparency laid on white first. The error is spread in linear light, where the eye adds
// neighbouring pixels up, and along the panel's own scale: brightness alone on a panel
// without red, brightness and redness on one with red. A colour that the panel cannot show
// keeps its brightness.
PanelPicture in_panel_colours(const Picture& picture, LayoutKind kind, Dither dither);

}  // namespace bmp2epd
