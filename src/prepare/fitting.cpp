#include "prepare/fitting.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "planes/turning.h"
#include "prepare/colour_space.h"

namespace bmp2epd {

namespace {

constexpr int rgba_channels = 4;
constexpr int alpha_channel = 3;
// The resizer counts its offsets into a picture in ints: the largest picture fits them.
static_assert(most_picture_pixels * rgba_channels <= std::numeric_limits<int>::max());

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

// The part of a picture that is scaled, in its pixels (edges, not centres).
struct Region {
  double left, top, right, bottom;
};

// The most output pixels that the resizer makes at a time, in a tile as wide as the output up to
// that many. Its memory (the coefficients of every output row and column, a ring of output rows,
// a decoded input row) and its int arithmetic then stay small, however large the picture or the
// panel, while a tile's own work stays larger than what each call costs.
constexpr std::int64_t tile_pixels = 65536;
// Input pixels an output pixel may span before the picture is first averaged over whole boxes:
// the resizer's filter then spans at most about twice as many.
constexpr double most_resizer_span = 16;
// The boxes then make the span about this.
constexpr double box_span = 8;
// The most output pixels an input pixel may stretch over in one pass of the resizer. Beyond about
// two million its float arithmetic loses the filter (a NaN cast to int, a zero weight), so a
// larger stretch, such as one pixel made a row of millions, is made in two passes.
constexpr double most_resizer_stretch = 65536;

// The picture averaged over boxes of across x down pixels, in linear light and weighted by
// alpha; the pixels beyond the last whole box are left out.
Picture box_averaged(const Picture& picture, std::int64_t across, std::int64_t down) {
  const auto& linear = linear_table();
  Picture out;
  out.width = std::max<std::int64_t>(1, picture.width / across);
  out.height = std::max<std::int64_t>(1, picture.height / down);
  out.rgba.resize(static_cast<std::size_t>(out.width * out.height) * rgba_channels);
  std::vector<double> sums(static_cast<std::size_t>(out.width) * rgba_channels);
  for (std::int64_t y = 0; y < out.height; ++y) {
    std::fill(sums.begin(), sums.end(), 0.0);
    const std::int64_t rows = std::min(down, picture.height - y * down);
    for (std::int64_t sy = y * down; sy < y * down + rows; ++sy) {
      for (std::int64_t x = 0; x < out.width; ++x) {
        double* sum = &sums[static_cast<std::size_t>(x) * rgba_channels];
        const std::int64_t columns = std::min(across, picture.width - x * across);
        for (std::int64_t sx = x * across; sx < x * across + columns; ++sx) {
          const std::uint8_t* p = &picture.rgba[pixel_index(sx, sy, picture.width)];
          const double alpha = p[alpha_channel] / 255.0;
          for (int c = 0; c < alpha_channel; ++c) sum[c] += alpha * linear[p[c]];
          sum[alpha_channel] += alpha;
        }
      }
    }
    for (std::int64_t x = 0; x < out.width; ++x) {
      const double* sum = &sums[static_cast<std::size_t>(x) * rgba_channels];
      std::uint8_t* to = &out.rgba[pixel_index(x, y, out.width)];
      const auto count = static_cast<double>(std::min(across, picture.width - x * across) * rows);
      for (int c = 0; c < alpha_channel; ++c) {
        to[c] = srgb_of(sum[alpha_channel] > 0 ? static_cast<float>(sum[c] / sum[alpha_channel])
                                               : 1.0F);
      }
      to[alpha_channel] =
          static_cast<std::uint8_t>(std::lround(255.0 * sum[alpha_channel] / count));
    }
  }
  return out;
}

// The whole pixels [first, end) of a side of size pixels that [from, to] reaches, with reach
// pixels more each way: at least one.
struct PixelSpan {
  std::int64_t first;
  std::int64_t end;
};
PixelSpan pixels_reached(double from, double to, double reach, std::int64_t size) {
  const auto first =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(from - reach)), 0, size - 1);
  const auto end =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(to + reach)), first + 1, size);
  return {first, end};
}

// Scales the region of the picture into out at (left, top), width x height pixels, a tile at a
// time, each from the part of the picture that its filter reaches. Colours are mixed in linear
// light, weighted by their alpha, so that no dark fringe grows around a transparent edge.
void scale_into(const Picture& picture, Region from, Picture& out, std::int64_t left,
                std::int64_t top, std::int64_t width, std::int64_t height) {
  const double across = (from.right - from.left) / static_cast<double>(width);
  const double down = (from.bottom - from.top) / static_cast<double>(height);
  // The filter reaches two output pixels each way, and never less than two input pixels.
  const double reach_across = 2 * std::max(across, 1.0) + 2;
  const double reach_down = 2 * std::max(down, 1.0) + 2;
  const std::int64_t tile_width_most = std::min(width, tile_pixels);
  const std::int64_t tile_height_most = tile_pixels / tile_width_most;
  for (std::int64_t tile_top = 0; tile_top < height; tile_top += tile_height_most) {
    const std::int64_t tile_height = std::min(tile_height_most, height - tile_top);
    const double v0 = from.top + static_cast<double>(tile_top) * down;
    const double v1 = from.top + static_cast<double>(tile_top + tile_height) * down;
    const auto [first_row, end_row] = pixels_reached(v0, v1, reach_down, picture.height);
    for (std::int64_t tile_left = 0; tile_left < width; tile_left += tile_width_most) {
      const std::int64_t tile_width = std::min(tile_width_most, width - tile_left);
      const double u0 = from.left + static_cast<double>(tile_left) * across;
      const double u1 = from.left + static_cast<double>(tile_left + tile_width) * across;
      const auto [first_column, end_column] = pixels_reached(u0, u1, reach_across, picture.width);
      const auto part_width = static_cast<double>(end_column - first_column);
      const auto part_height = static_cast<double>(end_row - first_row);
      const int scaled = stbir_resize_region(
          picture.rgba.data() + pixel_index(first_column, first_row, picture.width),
          static_cast<int>(end_column - first_column), static_cast<int>(end_row - first_row),
          static_cast<int>(picture.width * rgba_channels),
          out.rgba.data() + pixel_index(left + tile_left, top + tile_top, out.width),
          static_cast<int>(tile_width), static_cast<int>(tile_height),
          static_cast<int>(out.width * rgba_channels), STBIR_TYPE_UINT8, rgba_channels,
          alpha_channel, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
          STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_SRGB, nullptr,
          static_cast<float>((u0 - static_cast<double>(first_column)) / part_width),
          static_cast<float>((v0 - static_cast<double>(first_row)) / part_height),
          static_cast<float>((u1 - static_cast<double>(first_column)) / part_width),
          static_cast<float>((v1 - static_cast<double>(first_row)) / part_height));
      // The library fails only where it cannot have the memory it works in.
      if (scaled == 0) throw std::bad_alloc();
    }
  }
}

// The pixels of the picture in columns [left, right) and rows [top, bottom).
Picture cropped(const Picture& picture, std::int64_t left, std::int64_t top, std::int64_t right,
                std::int64_t bottom) {
  Picture out = blank(right - left, bottom - top);
  for (std::int64_t y = top; y < bottom; ++y) {
    std::memcpy(&out.rgba[pixel_index(0, y - top, out.width)],
                &picture.rgba[pixel_index(left, y, picture.width)],
                static_cast<std::size_t>(out.width) * rgba_channels);
  }
  return out;
}

void fit_into(const Picture& picture, Region from, Picture& out, std::int64_t left,
              std::int64_t top, std::int64_t width, std::int64_t height);

// Scales the region into out in two passes where it stretches an input pixel over more than
// most_resizer_stretch output pixels: first the pixels that the region reaches, enlarged by whole
// factors, which leave each pass a stretch that the resizer computes well. Along a side that
// stretches so far the region is at most 512 pixels (the pixel limit), so the first pass stays
// small.
void stretch_into(const Picture& picture, Region from, Picture& out, std::int64_t left,
                  std::int64_t top, std::int64_t width, std::int64_t height, double across,
                  double down) {
  const auto factor_of = [](double span) {
    return std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::ceil(1 / (span * most_resizer_stretch))));
  };
  const std::int64_t factor_across = factor_of(across);
  const std::int64_t factor_down = factor_of(down);
  // What the resizer reads for the region: the region and the reach of its filter when it
  // enlarges, two input pixels each way (one more for rounding).
  constexpr double reach = 3;
  const auto [first_column, end_column] =
      pixels_reached(from.left, from.right, reach, picture.width);
  const auto [first_row, end_row] = pixels_reached(from.top, from.bottom, reach, picture.height);
  const Picture part = cropped(picture, first_column, first_row, end_column, end_row);
  Picture larger = blank(part.width * factor_across, part.height * factor_down);
  scale_into(part, {0, 0, static_cast<double>(part.width), static_cast<double>(part.height)},
             larger, 0, 0, larger.width, larger.height);
  const auto a = static_cast<double>(factor_across);
  const auto d = static_cast<double>(factor_down);
  const auto x0 = static_cast<double>(first_column);
  const auto y0 = static_cast<double>(first_row);
  fit_into(
      larger,
      {(from.left - x0) * a, (from.top - y0) * d, (from.right - x0) * a, (from.bottom - y0) * d},
      out, left, top, width, height);
}

// Scales the region into out as scale_into does, averaging the picture over boxes first where an
// output pixel would span more than most_resizer_span of its pixels.
void fit_into(const Picture& picture, Region from, Picture& out, std::int64_t left,
              std::int64_t top, std::int64_t width, std::int64_t height) {
  const double across = (from.right - from.left) / static_cast<double>(width);
  const double down = (from.bottom - from.top) / static_cast<double>(height);
  if (across * most_resizer_stretch < 1 || down * most_resizer_stretch < 1) {
    stretch_into(picture, from, out, left, top, width, height, across, down);
    return;
  }
  if (across <= most_resizer_span && down <= most_resizer_span) {
    scale_into(picture, from, out, left, top, width, height);
    return;
  }
  const auto box_across = std::max<std::int64_t>(1, std::llround(across / box_span));
  const auto box_down = std::max<std::int64_t>(1, std::llround(down / box_span));
  const Picture boxes = box_averaged(picture, box_across, box_down);
  const auto a = static_cast<double>(box_across);
  const auto d = static_cast<double>(box_down);
  const Region in_boxes{std::min(from.left / a, static_cast<double>(boxes.width)),
                        std::min(from.top / d, static_cast<double>(boxes.height)),
                        std::min(from.right / a, static_cast<double>(boxes.width)),
                        std::min(from.bottom / d, static_cast<double>(boxes.height))};
  scale_into(boxes, in_boxes, out, left, top, width, height);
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
      PixelPlace from = place_before_turning(x, y, w, h, degrees);
      if (mirrored) from.x = w - 1 - from.x;
      std::memcpy(&out.rgba[pixel_index(x, y, out.width)],
                  &picture.rgba[pixel_index(from.x, from.y, w)], rgba_channels);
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
    const double w = static_cast<double>(picture.width);
    const double h = static_cast<double>(picture.height);
    const double s = (1.0 - across / scale) / 2;
    const double t = (1.0 - down / scale) / 2;
    fit_into(picture, {s * w, t * h, (1 - s) * w, (1 - t) * h}, out, 0, 0, panel.width,
             panel.height);
    return out;
  }
  const double scale = std::min(across, down);
  const auto width = std::clamp<std::int64_t>(
      std::llround(static_cast<double>(picture.width) * scale), 1, panel.width);
  const auto height = std::clamp<std::int64_t>(
      std::llround(static_cast<double>(picture.height) * scale), 1, panel.height);
  fit_into(picture, {0, 0, static_cast<double>(picture.width), static_cast<double>(picture.height)},
           out, (panel.width - width) / 2, (panel.height - height) / 2, width, height);
  return out;
}

}  // namespace bmp2epd
