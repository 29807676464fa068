// The two header records at the start of every BMP file, with their published field names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <span>
#include <variant>

namespace bmp2epd {

// The first 14 bytes of the file.
struct BITMAPFILEHEADER {
  std::uint16_t bfType = 0;
  std::uint32_t bfSize = 0;
  std::uint16_t bfReserved1 = 0;
  std::uint16_t bfReserved2 = 0;
  std::uint32_t bfOffBits = 0;
};

// The 40 bytes that follow; longer headers (V4, V5) start with the same fields.
struct BITMAPINFOHEADER {
  std::uint32_t biSize = 0;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
  std::uint16_t biPlanes = 0;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = 0;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};

inline constexpr std::size_t file_header_bytes = 14;
inline constexpr std::size_t info_header_bytes = 40;
inline constexpr std::uint16_t bmp_mark = 0x4D42;  // "BM", little-endian

// biCompression values that leave 24-bit rows uncompressed.
inline constexpr std::uint32_t bi_rgb = 0;
inline constexpr std::uint32_t bi_bitfields = 3;

// BI_BITFIELDS keeps its red, green and blue masks in the 12 bytes after the first 40 of the
// info header: inside a header of 52 bytes or more, right after a 40-byte one.
inline constexpr std::size_t masks_offset = file_header_bytes + info_header_bytes;
inline constexpr std::size_t masks_bytes = 12;
struct ChannelMasks {
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;
};
ChannelMasks parse_channel_masks(std::span<const std::uint8_t, masks_bytes> bytes);

// The masks of rows stored as plain 24-bit rows: blue, green, red bytes. Other masks would
// need the pixels taken apart, which this reader does not do.
inline constexpr ChannelMasks plain_rgb24_masks{0x00FF0000, 0x0000FF00, 0x000000FF};
inline constexpr bool operator==(const ChannelMasks& a, const ChannelMasks& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Where a BI_BITFIELDS header keeps its masks: nothing for a header size that has no place
// for them (41 to 51 bytes).
inline constexpr bool has_room_for_masks(std::uint32_t info_header_size) {
  return info_header_size == info_header_bytes ||
         info_header_size >= info_header_bytes + masks_bytes;
}

// The first byte that pixel data may start at: after the info header, and after the masks
// that follow a 40-byte BI_BITFIELDS header.
inline constexpr std::uint64_t first_pixel_offset(const BITMAPINFOHEADER& header) {
  const bool masks_follow =
      header.biCompression == bi_bitfields && header.biSize == info_header_bytes;
  return file_header_bytes + std::uint64_t{header.biSize} + (masks_follow ? masks_bytes : 0);
}

// The fields in file order, little-endian, whatever the host's byte order.
BITMAPFILEHEADER parse_file_header(std::span<const std::uint8_t, file_header_bytes> bytes);
BITMAPINFOHEADER parse_info_header(std::span<const std::uint8_t, info_header_bytes> bytes);

// The same records as the file stores them, for writing a BMP.
std::array<std::uint8_t, file_header_bytes> file_header_to_bytes(const BITMAPFILEHEADER& header);
std::array<std::uint8_t, info_header_bytes> info_header_to_bytes(const BITMAPINFOHEADER& header);

// The bytes of a stored 24-bit row of width pixels: 3 a pixel, padded to a multiple of 4.
inline constexpr std::uint64_t rgb24_stride(std::uint64_t width) {
  return (3 * width + 3) & ~std::uint64_t{3};
}

// The 54 bytes that begin a bottom-up 24-bit BMP file of width x height pixels, at 72 dpi, or
// nothing where its rows would not fit the file's 32-bit sizes (4 GiB).
inline constexpr std::size_t rgb24_headers_bytes = file_header_bytes + info_header_bytes;
std::optional<std::array<std::uint8_t, rgb24_headers_bytes>> rgb24_file_headers(
    std::int32_t width, std::int32_t height);

// Where an uncompressed 24-bit picture keeps its pixels.
struct Rgb24Geometry {
  std::int32_t width = 0;       // pixels a row, at least 1
  std::int32_t height = 0;      // rows, at least 1 (the header's value without its sign)
  bool top_down = false;        // a negative biHeight stores the top row first
  std::size_t stride = 0;       // bytes a stored row, padded to a multiple of 4
  std::size_t pixel_bytes = 0;  // stride × height: what the rows need
};

// Why a header describes no 24-bit picture that can be read.
enum class GeometryFault {
  compressed,          // neither BI_RGB nor BI_BITFIELDS
  no_pixels,           // a width or a height of 0 or less, or a height of INT32_MIN
  too_large_for_host,  // more row bytes than one block of memory can hold here
};

// The geometry of a 24-bit picture, or why its header describes none.
std::variant<Rgb24Geometry, GeometryFault> rgb24_geometry(const BITMAPINFOHEADER& header);

// Whether a file name's extension (as extension_of gives it) is that of a picture format: a
// program that writes one format refuses the others, since the file would not be what its
// name says.
bool is_picture_extension(std::string_view extension);

}  // namespace bmp2epd
