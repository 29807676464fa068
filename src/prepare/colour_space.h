// Colours as light and as a person sees them: sRGB values in linear light, and CIE L*a*b*
// (D65), where equal distances look about equally different.
#pragma once

#include <array>
#include <cstdint>

namespace bmp2epd {

// A channel of sRGB, 0 to 255, as linear light from 0 to 1.
float linear_of(std::uint8_t value);

// All 256 values at once, for the loops that look them up per pixel.
const std::array<float, 256>& linear_table();

// Linear light from 0 to 1 as the nearest sRGB channel value.
std::uint8_t srgb_of(float linear);

struct Lab {
  float l = 0;  // lightness, 0 black to 100 white
  float a = 0;  // green (below 0) to red (above 0)
  float b = 0;  // blue (below 0) to yellow (above 0)
};

// A colour in linear light, each channel from 0 to 1.
Lab lab_of_linear(float r, float g, float b);

// The share of each channel in luminance (Rec. 709, as sRGB has it).
inline constexpr float red_share = 0.2126F;
inline constexpr float green_share = 0.7152F;
inline constexpr float blue_share = 0.0722F;

inline float luminance_of(float r, float g, float b) {
  return red_share * r + green_share * g + blue_share * b;
}

// The squared CIE76 distance.
inline float distance_squared(const Lab& x, const Lab& y) {
  const float dl = x.l - y.l;
  const float da = x.a - y.a;
  const float db = x.b - y.b;
  return dl * dl + da * da + db * db;
}

}  // namespace bmp2epd
