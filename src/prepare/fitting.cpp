#include "prepare/fitting.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace bmp2epd {

namespace {

constexpr int rgba_channels = 4;
constexpr int alpha_channel = 3;

std::size_t pixel_index(std::int64_t x, std::int64_t y, std::int64_t width) {
  return static_cast<std::size_t>(y * width + x) * rgba_channels;
}

Picture blank(std::int64_t width, std::int64_t height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rgba.assign(static_cast<std::size_t>(width * height) * rgba_channels, 255);
  return picture;
}

// Scales the part of the picture from (s0, t0) to (s1, t1), in fractions of its width and
// height, into out at (left, top), width x height pixels. Colours are mixed in linear light,
// weighted by their alpha, so that no dark fringe grows around a transparent edge.
void scale_into(const Picture& picture, float s0, float t0, float s1, float t1, Picture& out,
                std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height) {
  const int scaled = stbir_resize_region(
      picture.rgba.data(), static_cast<int>(picture.width), static_cast<int>(picture.height),
      static_cast<int>(picture.width * rgba_channels),
      out.rgba.data() + pixel_index(left, top, out.width), static_cast<int>(width),
      static_cast<int>(height), static_cast<int>(out.width * rgba_channels), STBIR_TYPE_UINT8,
      rgba_channels, alpha_channel, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
      STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_SRGB, nullptr, s0, t0, s1, t1);
  // The library fails only where it cannot have the memory it works in.
  if (scaled == 0) throw std::bad_alloc();
}

}  // namespace

Picture turned(Picture picture, int degrees, bool mirrored) {
  if (degrees == 0 && !mirrored) return picture;
  const bool quarter = degrees == 90 || degrees == 270;
  const std::int64_t w = picture.width;
  const std::int64_t h = picture.height;
  Picture out;
  out.width = quarter ? h : w;
  out.height = quarter ? w : h;
  out.rgba.resize(picture.rgba.size());
  for (std::int64_t y = 0; y < out.height; ++y) {
    for (std::int64_t x = 0; x < out.width; ++x) {
      std::int64_t sx = x;
      std::int64_t sy = y;
      switch (degrees) {
        case 90: sx = y, sy = h - 1 - x; break;  // the left column becomes the top row
        case 180: sx = w - 1 - x, sy = h - 1 - y; break;
        case 270: sx = w - 1 - y, sy = x; break;
        default: break;
      }
      if (mirrored) sx = w - 1 - sx;
      std::memcpy(&out.rgba[pixel_index(x, y, out.width)], &picture.rgba[pixel_index(sx, sy, w)],
                  rgba_channels);
    }
  }
  return out;
}

Picture upright(Picture picture) {
  const Orientation orientation = picture.orientation;
  picture.orientation = {};
  return turned(std::move(picture), orientation.degrees, orientation.mirrored);
}

Picture fitted(Picture picture, const PanelSize& panel, Fit fit) {
  if (picture.width == panel.width && picture.height == panel.height) return picture;
  Picture out = blank(panel.width, panel.height);
  const double across = static_cast<double>(panel.width) / static_cast<double>(picture.width);
  const double down = static_cast<double>(panel.height) / static_cast<double>(picture.height);
  if (fit == Fit::cover) {
    // The middle of the picture that the panel holds at the larger scale.
    const double scale = std::max(across, down);
    const double s = (1.0 - across / scale) / 2;
    const double t = (1.0 - down / scale) / 2;
    scale_into(picture, static_cast<float>(s), static_cast<float>(t), static_cast<float>(1 - s),
               static_cast<float>(1 - t), out, 0, 0, panel.width, panel.height);
    return out;
  }
  const double scale = std::min(across, down);
  const auto width = std::clamp<std::int64_t>(
      std::llround(static_cast<double>(picture.width) * scale), 1, panel.width);
  const auto height = std::clamp<std::int64_t>(
      std::llround(static_cast<double>(picture.height) * scale), 1, panel.height);
  scale_into(picture, 0, 0, 1, 1, out, (panel.width - width) / 2, (panel.height - height) / 2,
             width, height);
  return out;
}

}  // namespace bmp2epd
