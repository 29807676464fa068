// Writes RGBA pictures as PNG files, for the tests that hand pictures with transparency to
// image tools. Uncompressed (stored deflate blocks): the files stay small enough, and the
// writer needs no library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace test {

struct Rgba {
  std::uint8_t r, g, b, a;
};

// Pixels top row first, left to right.
struct RgbaPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<Rgba> pixels;
};

// A picture of width x height whose pixel (x, y) is pixel(x, y).
RgbaPicture draw(std::int32_t width, std::int32_t height,
                 const std::function<Rgba(std::int32_t, std::int32_t)>& pixel);

void write_png(const std::filesystem::path& path, const RgbaPicture& picture);

}  // namespace test
