// Turning a picture and fitting it to the panel.
#pragma once

#include <optional>

#include "planes/panel.h"
#include "prepare/picture.h"

namespace bmp2epd {

enum class Fit {
  cover,    // fills the panel, centred, and cuts what is left over
  contain,  // fits inside the panel, centred, the rest white
};

// Clockwise by 0, 90, 180 or 270 degrees, mirrored left to right first where asked; at 0 and
// unmirrored the picture itself, not a copy.
Picture turned(Picture picture, int degrees, bool mirrored = false);

// The picture as its orientation says it is seen.
Picture upright(Picture picture);

// The picture scaled to the panel's size in linear light, transparency kept. A picture of the
// panel's size already is kept pixel for pixel, itself and not a copy.
Picture fitted(Picture picture, const PanelSize& panel, Fit fit);

}  // namespace bmp2epd
