#include "prepare/dithering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace bmp2epd {

namespace {

// Where a colour sits on the panel's scale: its luminance in linear light, and how much
// redder than green and blue it is. Panels without red have no second axis.
struct Tone {
  float y = 0;
  float red = 0;
};

// The share of each channel in luminance (Rec. 709, as sRGB has it).
constexpr float red_share = 0.2126F;
constexpr float green_share = 0.7152F;
constexpr float blue_share = 0.0722F;

float linear_of(unsigned value) {
  const double v = value / 255.0;
  return static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
}

struct LinearTable {
  std::array<float, 256> of{};
  LinearTable() {
    for (unsigned v = 0; v < 256; ++v) of[v] = linear_of(v);
  }
};

Tone tone_of(float r, float g, float b, bool has_red) {
  Tone tone;
  tone.y = red_share * r + green_share * g + blue_share * b;
  if (has_red) tone.red = std::max(0.0F, r - std::max(g, b));
  return tone;
}

struct Share {
  int dx;
  int dy;
  float part;
};

std::span<const Share> shares_of(Dither dither) {
  static constexpr std::array<Share, 4> floyd_steinberg = {
      {{1, 0, 7.0F / 16}, {-1, 1, 3.0F / 16}, {0, 1, 5.0F / 16}, {1, 1, 1.0F / 16}}};
  static constexpr std::array<Share, 6> atkinson = {{{1, 0, 1.0F / 8},
                                                     {2, 0, 1.0F / 8},
                                                     {-1, 1, 1.0F / 8},
                                                     {0, 1, 1.0F / 8},
                                                     {1, 1, 1.0F / 8},
                                                     {0, 2, 1.0F / 8}}};
  switch (dither) {
    case Dither::none: return {};
    case Dither::floyd_steinberg: return floyd_steinberg;
    case Dither::atkinson: return atkinson;
  }
  return {};
}

// The spread error of the next rows, each with room for the shares that fall off its ends.
class ErrorRows {
 public:
  static constexpr std::size_t margin = 2;
  static constexpr std::size_t rows = 3;

  explicit ErrorRows(std::int64_t width)
      : width_(static_cast<std::size_t>(width) + 2 * margin), errors_(rows * width_) {}

  // The error waiting at pixel x of the row dy rows below the current one.
  Tone& at(std::int64_t x, int dy) {  // NOLINT(bugprone-easily-swappable-parameters)
    const auto row = (first_ + static_cast<std::size_t>(dy)) % rows;
    return errors_[row * width_ + static_cast<std::size_t>(x) + margin];
  }
  // The row below becomes the current one; the one it leaves is cleared for two rows down.
  void next_row() {
    std::fill_n(errors_.begin() + static_cast<std::ptrdiff_t>(first_ * width_), width_, Tone{});
    first_ = (first_ + 1) % rows;
  }

 private:
  std::size_t width_;
  std::vector<Tone> errors_;
  std::size_t first_ = 0;
};

}  // namespace

PanelPicture in_panel_colours(const Picture& picture, LayoutKind kind, Dither dither) {
  static const LinearTable linear;
  PanelPicture out;
  out.width = picture.width;
  out.height = picture.height;
  out.colours = colours_shown(kind);
  out.indices.resize(static_cast<std::size_t>(picture.width * picture.height));

  const bool has_red =
      std::find(out.colours.begin(), out.colours.end(), red_colour) != out.colours.end();
  std::vector<Tone> palette;
  Tone least{1, 1};
  Tone most{0, 0};
  for (const Rgb colour : out.colours) {
    const Tone tone =
        tone_of(linear.of[colour.r], linear.of[colour.g], linear.of[colour.b], has_red);
    palette.push_back(tone);
    least = {std::min(least.y, tone.y), std::min(least.red, tone.red)};
    most = {std::max(most.y, tone.y), std::max(most.red, tone.red)};
  }
  const auto nearest = [&](Tone want) {
    std::size_t best = 0;
    float best_distance = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < palette.size(); ++i) {
      const float dy = want.y - palette[i].y;
      const float dr = want.red - palette[i].red;
      const float distance = dy * dy + dr * dr;
      if (distance < best_distance) best = i, best_distance = distance;
    }
    return best;
  };

  const std::span<const Share> shares = shares_of(dither);
  ErrorRows errors(picture.width);
  for (std::int64_t y = 0; y < picture.height; ++y) {
    // Every other row right to left, so that the error does not drift one way.
    const bool backwards = y % 2 != 0;
    for (std::int64_t step = 0; step < picture.width; ++step) {
      const std::int64_t x = backwards ? picture.width - 1 - step : step;
      const auto at = static_cast<std::size_t>(y * picture.width + x);
      const std::uint8_t* p = &picture.rgba[at * 4];
      const float alpha = static_cast<float>(p[3]) / 255.0F;
      const auto on_white = [&](std::uint8_t c) { return alpha * linear.of[c] + (1 - alpha); };
      const Tone source = tone_of(on_white(p[0]), on_white(p[1]), on_white(p[2]), has_red);
      const Tone& spread = errors.at(x, 0);
      // Kept within what the panel shows, so that an error that no colour can make up for
      // does not grow without end.
      const Tone want{std::clamp(source.y + spread.y, least.y, most.y),
                      std::clamp(source.red + spread.red, least.red, most.red)};
      const std::size_t chosen = nearest(want);
      out.indices[at] = static_cast<std::uint8_t>(chosen);
      const Tone error{want.y - palette[chosen].y, want.red - palette[chosen].red};
      for (const Share& share : shares) {
        const std::int64_t to = x + (backwards ? -share.dx : share.dx);
        if (to < 0 || to >= picture.width) continue;
        Tone& there = errors.at(to, share.dy);
        there.y += error.y * share.part;
        there.red += error.red * share.part;
      }
    }
    errors.next_row();
  }
  return out;
}

}  // namespace bmp2epd
