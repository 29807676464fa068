// How far what a panel shows is from the picture it shows, as a reader sees it from a little
// way off: both pictures blurred with a Gaussian of sigma 1.2 pixels in linear light, then the
// mean CIE76 distance in Lab (D65) over all pixels.
//   bench_picture_quality REFERENCE SHOWN
// prints the distance, and the number of red pixels in SHOWN.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "prepare/picture.h"

namespace {

constexpr double sigma = 1.2;
constexpr int radius = 4;  // past 3 sigma the weights are too small to count

// Pixels lie row by row, pixel (x, y) at y * width + x, each as red, green and blue in linear
// light from 0 to 1.
struct Linear {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::vector<std::array<double, 3>> pixels;
};

// Undoes the sRGB transfer curve for a channel scaled to 0..1: byte 128 is 0.502 and gives about
// 0.216, so averaging bytes directly would misjudge the light.
double linear_of(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// Returns false where the bytes do not decode. Red pixels are added to the caller's count, which
// must start at zero; null skips the counting.
bool read_linear(const char* path, Linear& out, std::size_t* red_pixels) {
  std::ifstream file(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
  const auto picture = bmp2epd::decode_picture(std::move(bytes));
  if (!picture) return false;
  out.width = picture->width;
  out.height = picture->height;
  out.pixels.resize(static_cast<std::size_t>(out.width * out.height));
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    // Four bytes a pixel; the fourth is not used.
    const std::uint8_t* p = &picture->rgba[4 * i];
    for (int c = 0; c < 3; ++c) out.pixels[i][c] = linear_of(p[c] / 255.0);
    // Judged on the stored bytes, before any blur: (200, 30, 30) counts, (171, 0, 0) does not.
    if (red_pixels != nullptr && p[0] > 171 && p[1] < 85 && p[2] < 85) ++*red_pixels;
  }
  return true;
}

Linear blurred(const Linear& in) {
  std::array<double, 2 * radius + 1> weights{};
  double sum = 0;
  for (int k = -radius; k <= radius; ++k) {
    weights[k + radius] = std::exp(-k * k / (2 * sigma * sigma));
    sum += weights[k + radius];
  }
  // Weights that sum to 1 leave an evenly coloured area unchanged.
  for (auto& w : weights) w /= sum;
  // A Gaussian separates by axis, so a pass across and one down read 9 pixels each instead of 81
  // together.
  const auto pass = [&](const Linear& from, bool across) {
    // Results go to a copy, so that neighbours are still read unblurred from the source.
    Linear to = from;
    for (std::int64_t y = 0; y < from.height; ++y) {
      for (std::int64_t x = 0; x < from.width; ++x) {
        std::array<double, 3> total{};
        for (int k = -radius; k <= radius; ++k) {
          std::int64_t sx = across ? x + k : x;
          std::int64_t sy = across ? y : y + k;
          // Past an edge the edge pixel repeats: at x = 0, offsets -4 to 0 all read column 0, and
          // the weights still sum to 1.
          sx = std::clamp<std::int64_t>(sx, 0, from.width - 1);
          sy = std::clamp<std::int64_t>(sy, 0, from.height - 1);
          const auto& p = from.pixels[static_cast<std::size_t>(sy * from.width + sx)];
          for (int c = 0; c < 3; ++c) total[c] += weights[k + radius] * p[c];
        }
        to.pixels[static_cast<std::size_t>(y * from.width + x)] = total;
      }
    }
    return to;
  };
  return pass(pass(in, true), false);
}

// Linear RGB to XYZ, then to Lab relative to D65 white: white gives L near 100 with a and b near
// 0, black gives L = 0.
std::array<double, 3> lab_of(const std::array<double, 3>& rgb) {
  const double x = 0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2];
  const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
  const double z = 0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2];
  const auto f = [](double t) {
    // Near black a straight line replaces the cube root, whose slope grows without bound there;
    // the two meet at 216/24389.
    return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
  };
  const double fx = f(x / 0.95047);
  const double fy = f(y);
  const double fz = f(z / 1.08883);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_picture_quality REFERENCE SHOWN\n");
    return 2;
  }
  Linear reference;
  Linear shown;
  std::size_t red_pixels = 0;
  if (!read_linear(argv[1], reference, nullptr) || !read_linear(argv[2], shown, &red_pixels)) {
    std::fprintf(stderr, "bench_picture_quality: cannot read the pictures\n");
    return 2;
  }
  // The loop below uses one index for both pictures, so they must match in both dimensions.
  if (reference.width != shown.width || reference.height != shown.height) {
    std::fprintf(stderr, "bench_picture_quality: the pictures differ in size\n");
    return 2;
  }
  // Blurring comes before Lab because the eye mixes fine dots as light: an even black and white
  // pattern tends to linear 0.5.
  const Linear a = blurred(reference);
  const Linear b = blurred(shown);
  double total = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const auto la = lab_of(a.pixels[i]);
    const auto lb = lab_of(b.pixels[i]);
    total += std::sqrt((la[0] - lb[0]) * (la[0] - lb[0]) + (la[1] - lb[1]) * (la[1] - lb[1]) +
                       (la[2] - lb[2]) * (la[2] - lb[2]));
  }
  std::printf("%.4f %zu\n", total / static_cast<double>(a.pixels.size()), red_pixels);
  return 0;
}
