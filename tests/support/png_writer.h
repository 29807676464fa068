// Writes RGBA pictures as PNG files, for the tests that hand pictures with transparency to
// image tools. Uncompressed (stored deflate blocks): the files stay small enough, and the
// writer needs no library.
#pragma once

#include <cstdint>
#include <filesystem>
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

void write_png(const std::filesystem::path& path, const RgbaPicture& picture);

}  // namespace test
