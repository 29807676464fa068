// Turning a picture clockwise by quarter turns, the same for a decoded picture (bmp2epd-prepare)
// and for the planes (bmp2epd-layout): which pixel of the picture lands where.
#pragma once

#include <cstdint>

namespace bmp2epd {

struct PixelPlace {
  std::int64_t x;
  std::int64_t y;
};

// The place in a picture of width x height pixels whose pixel is at (x, y) once the picture is
// turned clockwise by degrees (0, 90, 180 or 270): at 90 the left column becomes the top row.
constexpr PixelPlace place_before_turning(std::int64_t x, std::int64_t y, std::int64_t width,
                                          std::int64_t height, int degrees) {
  switch (degrees) {
    case 90: return {y, height - 1 - x};
    case 180: return {width - 1 - x, height - 1 - y};
    case 270: return {width - 1 - y, x};
    default: return {x, y};
  }
}

}  // namespace bmp2epd
