// How the two panel planes lay a picture out in bytes: rows top first, each row starting a new
// byte, the leftmost pixel in the most significant bits. The writer, the loader's size check
// and the preview all take the layout from here.
#pragma once

#include <cstdint>
#include <limits>

namespace bmp2epd {

inline constexpr unsigned grey_pixels_a_byte = 4;  // 2 bits each
inline constexpr unsigned red_pixels_a_byte = 8;   // 1 bit each

inline constexpr std::int64_t grey_row_bytes(std::int64_t width) {
  return (width + grey_pixels_a_byte - 1) / grey_pixels_a_byte;
}
inline constexpr std::int64_t red_row_bytes(std::int64_t width) {
  return (width + red_pixels_a_byte - 1) / red_pixels_a_byte;
}

// Where pixel x of a row of bits bits a pixel (1 or 2) sits: its byte in the row and how far
// its bits are shifted up. Every layout's arrays take this order too.
inline constexpr std::int64_t pixel_byte_of(std::int64_t x, int bits) { return x / (8 / bits); }
inline constexpr unsigned pixel_shift_of(std::int64_t x, int bits) {
  const std::int64_t pixels_a_byte = 8 / bits;
  return static_cast<unsigned>((pixels_a_byte - 1 - x % pixels_a_byte) * bits);
}
inline constexpr std::int64_t grey_byte_of(std::int64_t x) { return pixel_byte_of(x, 2); }
inline constexpr unsigned grey_shift_of(std::int64_t x) { return pixel_shift_of(x, 2); }
inline constexpr std::int64_t red_byte_of(std::int64_t x) { return pixel_byte_of(x, 1); }
inline constexpr unsigned red_shift_of(std::int64_t x) { return pixel_shift_of(x, 1); }

// The arrays' element counts are written as C int literals, and a compiler for a 32-bit
// target takes no larger array.
inline constexpr std::int64_t max_plane_bytes = std::numeric_limits<std::int32_t>::max();

// Whether a picture of this size has planes that C arrays can hold: at least one pixel, and no
// plane beyond max_plane_bytes. The grey plane is the larger of the two.
inline constexpr bool planes_fit_c_arrays(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= max_plane_bytes && height <= max_plane_bytes &&
         grey_row_bytes(width) * height <= max_plane_bytes;
}

// The sizes the C source declares, for a picture that planes_fit_c_arrays accepts.
struct PlaneLayout {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t grey_row_bytes = 0;
  std::int32_t red_row_bytes = 0;

  std::int32_t grey_size() const { return grey_row_bytes * height; }
  std::int32_t red_size() const { return red_row_bytes * height; }
};

inline constexpr PlaneLayout plane_layout(std::int32_t width, std::int32_t height) {
  return {width, height, static_cast<std::int32_t>(grey_row_bytes(width)),
          static_cast<std::int32_t>(red_row_bytes(width))};
}

}  // namespace bmp2epd
