// Builds BMP files in memory, so that each test states its picture and its header quirks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test {

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb white{255, 255, 255};
inline constexpr Rgb red{255, 0, 0};
inline constexpr Rgb mid_grey{128, 128, 128};
inline constexpr Rgb black{0, 0, 0};

// Pixels top row first, left to right.
struct Picture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<Rgb> pixels;

  const Rgb& at(std::int32_t x, std::int32_t y) const {
    return pixels[static_cast<std::size_t>(y * width + x)];
  }
};

// Rows of class letters, top first: W white, R red, G mid grey, K black.
Picture picture_from_rows(const std::vector<std::string>& rows);

// A picture whose every row and column differs, with all four classes and a blue-heavy
// pixel, so that a flip, a mirror or a red/blue swap changes the planes.
Picture asymmetric_picture(std::int32_t width, std::int32_t height);

struct BmpLayout {
  std::uint32_t info_header_size = 40;
  std::uint32_t gap = 0;                    // bytes between the headers and the pixels
  std::optional<std::uint32_t> size_image;  // biSizeImage; exact stride × height by default
  std::uint32_t trailing = 0;               // bytes after the rows that biSizeImage covers too
  bool top_down = false;
  std::uint16_t bit_count = 24;
  std::uint32_t compression = 0;
  std::uint8_t filler = 0xA5;  // row padding, which must never be read
  // For BI_BITFIELDS (compression 3): red, green, blue and alpha masks, written after the
  // first 40 bytes of the info header, as far as the header or the gap has room.
  std::array<std::uint32_t, 4> masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
};

std::vector<std::uint8_t> make_bmp(const Picture& picture, const BmpLayout& layout = {});

// A file of another depth: valid headers and size_image bytes of pixel data.
std::vector<std::uint8_t> make_bmp_of_depth(std::uint16_t bit_count, std::int32_t width,
                                            std::int32_t height);

// Header field offsets from the start of the file.
namespace at {
inline constexpr std::size_t bfOffBits = 10;
inline constexpr std::size_t biSize = 14;
inline constexpr std::size_t biWidth = 18;
inline constexpr std::size_t biHeight = 22;
inline constexpr std::size_t biBitCount = 28;
inline constexpr std::size_t biCompression = 30;
inline constexpr std::size_t biSizeImage = 34;
}  // namespace at

void put_u32(std::vector<std::uint8_t>& file, std::size_t offset, std::uint32_t value);
void put_u16(std::vector<std::uint8_t>& file, std::size_t offset, std::uint16_t value);

}  // namespace test
