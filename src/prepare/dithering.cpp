#include "prepare/dithering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <span>

namespace bmp2epd {

namespace {

// Where red is spent, measured on photos, posters and gradients (bench/picture_quality): a* (green
// to red) from redness_a_none, where red starts, to redness_a_full, where a colour counts as
// red, so that skin, wood and sky, whose a* stays below 20, get none; and a hue (from a* toward
// b*, in degrees) from pinks and crimsons to oranges, ramped at both ends so that a sweep of hues
// has no edge. Pure sRGB red has an a* of 80 and a hue of 40, orange (240, 130, 30) 36 and 61.
constexpr float redness_a_none = 22.0F;
constexpr float redness_a_full = 38.0F;
constexpr float hue_none_below = -35.0F;  // magenta-like
constexpr float hue_full_from = -10.0F;
constexpr float hue_full_to = 65.0F;
constexpr float hue_none_above = 95.0F;  // yellow, whose a* is below 0 anyway

constexpr float degrees_a_radian = 57.2957795F;

float ramp(float value, float zero, float one) {
  return std::clamp((value - zero) / (one - zero), 0.0F, 1.0F);
}

// Where a colour sits on the panel's scale: its luminance in linear light, and how much red
// ink it asks for. Panels without red have no second axis.
struct Tone {
  float y = 0;
  float red = 0;
};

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
  // The current row and the two below it, or fewer where the picture has fewer.
  static constexpr std::int64_t most_rows = 3;

  ErrorRows(std::int64_t width, std::int64_t height)
      : width_(static_cast<std::size_t>(width) + 2 * margin),
        rows_(static_cast<std::size_t>(std::min<std::int64_t>(height, most_rows))),
        errors_(rows_ * width_) {}

  // The error waiting at pixel x of the row dy rows below the current one.
  Tone& at(std::int64_t x, int dy) {  // NOLINT(bugprone-easily-swappable-parameters)
    const auto row = (first_ + static_cast<std::size_t>(dy)) % rows_;
    return errors_[row * width_ + static_cast<std::size_t>(x) + margin];
  }
  // The row below becomes the current one; the one it leaves is cleared for two rows down.
  void next_row() {
    std::fill_n(errors_.begin() + static_cast<std::ptrdiff_t>(first_ * width_), width_, Tone{});
    first_ = (first_ + 1) % rows_;
  }

 private:
  std::size_t width_;
  std::size_t rows_;
  std::vector<Tone> errors_;
  std::size_t first_ = 0;
};

// The palette's colours as the loop compares pixels with them.
class Targets {
 public:
  explicit Targets(const Palette& palette) {
    const auto& linear = linear_table();
    for (const PanelColour& colour : palette.colours()) {
      const float r = linear[colour.shown.r];
      const float g = linear[colour.shown.g];
      const float b = linear[colour.shown.b];
      const bool is_red = colour.name == "red";
      if (is_red) red_ = tones_.size();
      tones_.push_back({luminance_of(r, g, b), is_red ? 1.0F : 0.0F});
      labs_.push_back(lab_of_linear(r, g, b));
    }
    for (const Tone& tone : tones_) {
      least_ = {std::min(least_.y, tone.y), std::min(least_.red, tone.red)};
      most_ = {std::max(most_.y, tone.y), std::max(most_.red, tone.red)};
    }
    if (red_) {
      const Lab& red = labs_[*red_];
      red_chroma_ = std::max(1.0F, std::hypot(red.a, red.b));
    }
  }

  bool has_red() const { return red_.has_value(); }
  const Tone& tone(std::size_t i) const { return tones_[i]; }

  // Kept within what the panel shows, so that an error that no colour can make up for does
  // not grow without end.
  Tone clamped(Tone want) const {
    return {std::clamp(want.y, least_.y, most_.y), std::clamp(want.red, least_.red, most_.red)};
  }

  // How much red ink a colour of that redness asks for: in proportion to its chroma beside the
  // panel's red.
  float red_ink_of(const Lab& colour, float redness) const {
    return std::min(1.0F, redness * std::hypot(colour.a, colour.b) / red_chroma_);
  }

  std::size_t nearest_tone(Tone want, bool red_allowed) const {
    return nearest(
        [&](std::size_t i) {
          const float dy = want.y - tones_[i].y;
          const float dr = want.red - tones_[i].red;
          return dy * dy + dr * dr;
        },
        red_allowed);
  }

  // Lightness first: on a panel without red, lightness alone.
  std::size_t nearest_lab(const Lab& want, bool red_allowed) const {
    return nearest(
        [&](std::size_t i) {
          if (!red_) return (want.l - labs_[i].l) * (want.l - labs_[i].l);
          return distance_squared(want, labs_[i]);
        },
        red_allowed);
  }

 private:
  template <typename Distance>
  std::size_t nearest(Distance&& distance, bool red_allowed) const {
    std::size_t best = 0;
    float best_distance = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < tones_.size(); ++i) {
      if (!red_allowed && i == red_) continue;
      const float d = distance(i);
      if (d < best_distance) best = i, best_distance = d;
    }
    return best;
  }

  std::vector<Tone> tones_;
  std::vector<Lab> labs_;
  std::optional<std::size_t> red_;
  float red_chroma_ = 1;
  Tone least_{1, 1};
  Tone most_{0, 0};
};

// A pixel's colour laid on white, in linear light.
struct LinearRgb {
  float r, g, b;
};

LinearRgb on_white(const std::uint8_t* rgba) {
  const auto& linear = linear_table();
  const float alpha = static_cast<float>(rgba[3]) / 255.0F;
  const auto channel = [&](std::uint8_t c) { return alpha * linear[c] + (1 - alpha); };
  return {channel(rgba[0]), channel(rgba[1]), channel(rgba[2])};
}

// A picture's pixel looks like a panel colour within this CIE76 distance: a difference that a
// person sees only side by side.
constexpr float alike_distance = 10.0F;
// The share of pixels that the picture must have lost to that colour: a few stray ones are not
// a collapse.
constexpr double lost_share = 0.01;

}  // namespace

std::optional<Collapse> collapse_of(const Picture& picture, const PanelPicture& prepared,
                                    const Palette& palette) {
  const auto colours = palette.colours();
  std::array<std::size_t, Palette::most_colours> counts{};
  for (const std::uint8_t index : prepared.indices) ++counts[index];
  const auto most =
      static_cast<std::size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
  const auto pixels = static_cast<double>(prepared.indices.size());
  Collapse collapse{most, static_cast<double>(counts[most]) / pixels, 0};
  if (prepared.indices.empty() || collapse.share <= most_collapsed_share) return std::nullopt;
  const auto& linear = linear_table();
  const Rgb shown = colours[most].shown;
  const Lab target = lab_of_linear(linear[shown.r], linear[shown.g], linear[shown.b]);
  std::size_t alike = 0;
  bool last_alike = false;
  for (std::size_t i = 0; i < prepared.indices.size(); ++i) {
    const std::uint8_t* p = &picture.rgba[4 * i];
    // A run of one colour is looked at once.
    if (i == 0 || std::memcmp(p, p - 4, 4) != 0) {
      const LinearRgb c = on_white(p);
      last_alike =
          distance_squared(lab_of_linear(c.r, c.g, c.b), target) <= alike_distance * alike_distance;
    }
    alike += last_alike ? 1 : 0;
  }
  collapse.source_share = static_cast<double>(alike) / pixels;
  if (collapse.source_share + lost_share >= collapse.share) return std::nullopt;
  return collapse;
}

float redness_of(const Lab& colour) {
  const float hue = std::atan2(colour.b, colour.a) * degrees_a_radian;
  const float of_hue =
      std::min(ramp(hue, hue_none_below, hue_full_from), ramp(hue, hue_none_above, hue_full_to));
  return ramp(colour.a, redness_a_none, redness_a_full) * of_hue;
}

namespace {

// Each pixel its nearest colour as a person sees it. A run of pixels of one colour, as line art
// and flat areas are made of, is looked at once.
void nearest_colours(const Picture& picture, const Targets& targets, PanelPicture& out) {
  const std::size_t pixels = out.indices.size();
  for (std::size_t at = 0; at < pixels; ++at) {
    const std::uint8_t* p = &picture.rgba[at * 4];
    if (at > 0 && std::memcmp(p, p - 4, 4) == 0) {
      out.indices[at] = out.indices[at - 1];
      continue;
    }
    const auto [r, g, b] = on_white(p);
    const Lab lab = lab_of_linear(r, g, b);
    const bool red_allowed = targets.has_red() && redness_of(lab) > 0;
    out.indices[at] = static_cast<std::uint8_t>(targets.nearest_lab(lab, red_allowed));
  }
}

}  // namespace

PanelPicture in_panel_colours(const Picture& picture, const Palette& palette, Dither dither) {
  const Targets targets(palette);
  PanelPicture out;
  out.width = picture.width;
  out.height = picture.height;
  out.indices.resize(static_cast<std::size_t>(picture.width * picture.height));

  const std::span<const Share> shares = shares_of(dither);
  if (shares.empty()) {
    nearest_colours(picture, targets, out);
    return out;
  }
  // Only where red is to be weighed: perceptual colour costs a few cube roots a pixel.
  const bool needs_lab = targets.has_red();
  ErrorRows errors(picture.width, picture.height);
  for (std::int64_t y = 0; y < picture.height; ++y) {
    // Every other row right to left, so that the error does not drift one way.
    const bool backwards = y % 2 != 0;
    for (std::int64_t step = 0; step < picture.width; ++step) {
      const std::int64_t x = backwards ? picture.width - 1 - step : step;
      const auto at = static_cast<std::size_t>(y * picture.width + x);
      const auto [r, g, b] = on_white(&picture.rgba[at * 4]);
      const Lab lab = needs_lab ? lab_of_linear(r, g, b) : Lab{};
      const float redness = targets.has_red() ? redness_of(lab) : 0.0F;
      const bool red_allowed = redness > 0;
      const Tone& spread = errors.at(x, 0);
      const Tone source{luminance_of(r, g, b),
                        red_allowed ? targets.red_ink_of(lab, redness) : 0.0F};
      const Tone want =
          targets.clamped({source.y + spread.y, red_allowed ? source.red + spread.red : 0.0F});
      const std::size_t chosen = targets.nearest_tone(want, red_allowed);
      out.indices[at] = static_cast<std::uint8_t>(chosen);
      const Tone error{want.y - targets.tone(chosen).y, want.red - targets.tone(chosen).red};
      for (const Share& share : shares) {
        const std::int64_t to = x + (backwards ? -share.dx : share.dx);
        if (to < 0 || to >= picture.width || y + share.dy >= picture.height) continue;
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
