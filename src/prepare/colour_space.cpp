/*
 * Converts colours between sRGB bytes, linear light and L*a*b*. Bytes are decoded through a table
 * of 256 floats that is built once, while the way back computes the curve for each call. L*a*b*
 * starts from linear light and goes through XYZ, so a byte colour has to be decoded first.
 */
#include "prepare/colour_space.h"

#include <algorithm>
#include <cmath>

namespace bmp2epd {

namespace {

// D65 white, as sRGB has it.
constexpr float white_x = 0.95047F;
constexpr float white_z = 1.08883F;

// CIE's cube root, with the straight line it takes near black.
float lab_curve(float t) {
  // The line and the cube root meet here: at epsilon, kappa * t is 8, and 24 / 116 equals the
  // root, 6/29.
  constexpr float epsilon = 216.0F / 24389.0F;
  constexpr float kappa = 24389.0F / 27.0F;
  return t > epsilon ? std::cbrt(t) : (kappa * t + 16.0F) / 116.0F;
}

struct LinearTable {
  std::array<float, 256> of{};
  LinearTable() {
    for (unsigned v = 0; v < of.size(); ++v) {
      const double c = v / 255.0;
      of[v] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
  }
};

}  // namespace

const std::array<float, 256>& linear_table() {
  // Built by the first call; C++ makes that safe when several threads arrive together.
  static const LinearTable table;
  return table.of;
}

float linear_of(std::uint8_t value) { return linear_table()[value]; }

std::uint8_t srgb_of(float linear) {
  // Values outside the range are clamped, so 1.2 gives 255 and does not wrap in the cast to a
  // byte.
  const double v = std::clamp(static_cast<double>(linear), 0.0, 1.0);
  const double c = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(c * 255));
}

Lab lab_of_linear(float r, float g, float b) {
  const float x = 0.4124F * r + 0.3576F * g + 0.1805F * b;
  const float y = luminance_of(r, g, b);
  const float z = 0.0193F * r + 0.1192F * g + 0.9505F * b;
  const float fx = lab_curve(x / white_x);
  const float fy = lab_curve(y);
  const float fz = lab_curve(z / white_z);
  return {116.0F * fy - 16.0F, 500.0F * (fx - fy), 200.0F * (fy - fz)};
}

}  // namespace bmp2epd
