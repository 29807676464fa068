// Writes a WIDTH x HEIGHT 24-bit BMP whose channels take the values on both sides of every
// band edge, in an order that defeats branch prediction: the conversion's worst case.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/bmp_builder.h"
#include "support/test_files.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::printf("Usage:\n  %s WIDTH HEIGHT out.bmp\n", argv[0]);
    return 1;
  }
  const std::int32_t width = std::stoi(argv[1]);
  const std::int32_t height = std::stoi(argv[2]);
  constexpr std::uint8_t edges[] = {0, 84, 85, 86, 128, 170, 171, 172, 255};
  test::Picture picture{width, height, {}};
  picture.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::uint32_t state = 12345;
  const auto next_edge = [&] {
    state = state * 1664525u + 1013904223u;
    return edges[(state >> 16) % 9];
  };
  for (std::int64_t i = 0; i < std::int64_t{width} * height; ++i) {
    // Every third pixel takes a class colour, so that all four classes show in quantity.
    if (i % 3 == 0) {
      constexpr test::Rgb classes[] = {test::white, test::red, test::mid_grey, test::black};
      picture.pixels.push_back(classes[(state >> 8) % 4]);
      next_edge();
    } else {
      picture.pixels.push_back({next_edge(), next_edge(), next_edge()});
    }
  }
  test::write_file(argv[3], test::make_bmp(picture));
  return 0;
}
