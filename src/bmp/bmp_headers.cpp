/*
 * Turns BMP header bytes into structs and back, and works out from a parsed header where 24-bit
 * rows lie. The parse functions and their writing counterparts use the same fixed offsets, so a
 * change to one side needs the same change to the other. The byte helpers beneath them check no
 * bounds and rely on the fixed sizes of the spans and arrays they are given. rgb24_geometry judges
 * only compression and dimensions, so its caller must check the bit depth, as inspect_bmp does
 * first. rgb24_file_headers goes the other way, from dimensions to the finished 54 bytes.
 */
#include "bmp/bmp_headers.h"

#include <algorithm>
#include <array>
#include <limits>

namespace bmp2epd {

namespace {

std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  // The bytes 0x42, 0x4D give 0x42 | 0x4D00 = 0x4D42, which is bmp_mark.
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  // Each byte is widened before its shift: as a plain int, a byte of 0x80 or more shifted by 24
  // would reach the sign bit.
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::int32_t i32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  // Keeps the bit pattern, so FE FF FF FF reads as -2, which as a biHeight means two rows stored
  // top first.
  return static_cast<std::int32_t>(u32_at(bytes, at));
}

void put_u16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void put_i32(std::span<std::uint8_t> bytes, std::size_t at, std::int32_t value) {
  put_u32(bytes, at, static_cast<std::uint32_t>(value));
}

}  // namespace

// The 32-bit bfSize starts at offset 2, where a compiler would normally put padding, so the fields
// are read one by one instead of copying the struct whole.
BITMAPFILEHEADER parse_file_header(std::span<const std::uint8_t, file_header_bytes> bytes) {
  return {
      .bfType = u16_at(bytes, 0),
      .bfSize = u32_at(bytes, 2),
      .bfReserved1 = u16_at(bytes, 6),
      .bfReserved2 = u16_at(bytes, 8),
      .bfOffBits = u32_at(bytes, 10),
  };
}

BITMAPINFOHEADER parse_info_header(std::span<const std::uint8_t, info_header_bytes> bytes) {
  return {
      .biSize = u32_at(bytes, 0),
      .biWidth = i32_at(bytes, 4),
      .biHeight = i32_at(bytes, 8),
      .biPlanes = u16_at(bytes, 12),
      .biBitCount = u16_at(bytes, 14),
      .biCompression = u32_at(bytes, 16),
      .biSizeImage = u32_at(bytes, 20),
      .biXPelsPerMeter = i32_at(bytes, 24),
      .biYPelsPerMeter = i32_at(bytes, 28),
      .biClrUsed = u32_at(bytes, 32),
      .biClrImportant = u32_at(bytes, 36),
  };
}

ChannelMasks parse_channel_masks(std::span<const std::uint8_t, masks_bytes> bytes) {
  return {.red = u32_at(bytes, 0), .green = u32_at(bytes, 4), .blue = u32_at(bytes, 8)};
}

std::array<std::uint8_t, file_header_bytes> file_header_to_bytes(const BITMAPFILEHEADER& header) {
  std::array<std::uint8_t, file_header_bytes> bytes{};
  put_u16(bytes, 0, header.bfType);
  put_u32(bytes, 2, header.bfSize);
  put_u16(bytes, 6, header.bfReserved1);
  put_u16(bytes, 8, header.bfReserved2);
  put_u32(bytes, 10, header.bfOffBits);
  return bytes;
}

std::array<std::uint8_t, info_header_bytes> info_header_to_bytes(const BITMAPINFOHEADER& header) {
  std::array<std::uint8_t, info_header_bytes> bytes{};
  put_u32(bytes, 0, header.biSize);
  put_i32(bytes, 4, header.biWidth);
  put_i32(bytes, 8, header.biHeight);
  put_u16(bytes, 12, header.biPlanes);
  put_u16(bytes, 14, header.biBitCount);
  put_u32(bytes, 16, header.biCompression);
  put_u32(bytes, 20, header.biSizeImage);
  put_i32(bytes, 24, header.biXPelsPerMeter);
  put_i32(bytes, 28, header.biYPelsPerMeter);
  put_u32(bytes, 32, header.biClrUsed);
  put_u32(bytes, 36, header.biClrImportant);
  return bytes;
}

std::variant<Rgb24Geometry, GeometryFault> rgb24_geometry(const BITMAPINFOHEADER& header) {
  // Some editors mark plain 24-bit rows as BI_BITFIELDS; the loader checks their masks.
  if (header.biCompression != bi_rgb && header.biCompression != bi_bitfields) {
    return GeometryFault::compressed;
  }
  // A picture needs at least one column and one row; INT32_MIN has no positive counterpart.
  if (header.biWidth < 1 || header.biHeight == 0 ||
      header.biHeight == std::numeric_limits<std::int32_t>::min()) {
    return GeometryFault::no_pixels;
  }

  // Unsigned 64-bit arithmetic: a stride below 2^33 times a height below 2^31 fits it.
  const std::int64_t signed_height = header.biHeight;
  const auto width = static_cast<std::uint64_t>(header.biWidth);
  // Negated in 64 bits and then made unsigned. A width of 5 and a height of -2 give a stride of
  // (15 + 3) & ~3 = 16, 32 pixel bytes and top_down true.
  const auto height =
      static_cast<std::uint64_t>(signed_height < 0 ? -signed_height : signed_height);
  const std::uint64_t stride = rgb24_stride(width);
  const std::uint64_t pixel_bytes = stride * height;
  // The rows must fit one allocation on this host.
  if (pixel_bytes > std::numeric_limits<std::size_t>::max())
    return GeometryFault::too_large_for_host;

  // The narrowing casts lose nothing: INT32_MIN was refused above, and the stride is no larger
  // than pixel_bytes, which fits size_t.
  return Rgb24Geometry{
      .width = header.biWidth,
      .height = static_cast<std::int32_t>(height),
      .top_down = header.biHeight < 0,
      .stride = static_cast<std::size_t>(stride),
      .pixel_bytes = static_cast<std::size_t>(pixel_bytes),
  };
}

// Both dimensions must be positive, since a negative one would become a huge unsigned factor.
std::optional<std::array<std::uint8_t, rgb24_headers_bytes>> rgb24_file_headers(
    std::int32_t width, std::int32_t height) {
  // 72 / 0.0254 = 2834.6, rounded up.
  constexpr std::int32_t pixels_a_metre = 2835;  // 72 dpi
  const std::uint64_t pixel_bytes =
      rgb24_stride(static_cast<std::uint64_t>(width)) * static_cast<std::uint64_t>(height);
  // The headers' 54 bytes come off the limit because bfSize counts them too: the rows may take up
  // to 4294967241 bytes.
  if (pixel_bytes > std::numeric_limits<std::uint32_t>::max() - rgb24_headers_bytes) {
    return std::nullopt;
  }
  // Fields not set here keep their default of 0, which for biCompression is bi_rgb.
  BITMAPFILEHEADER file_header;
  file_header.bfType = bmp_mark;
  file_header.bfSize = static_cast<std::uint32_t>(rgb24_headers_bytes + pixel_bytes);
  file_header.bfOffBits = static_cast<std::uint32_t>(rgb24_headers_bytes);
  BITMAPINFOHEADER info;
  info.biSize = info_header_bytes;
  info.biWidth = width;
  info.biHeight = height;  // positive: bottom-up
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biSizeImage = static_cast<std::uint32_t>(pixel_bytes);
  info.biXPelsPerMeter = pixels_a_metre;
  info.biYPelsPerMeter = pixels_a_metre;
  std::array<std::uint8_t, rgb24_headers_bytes> bytes{};
  const auto file_bytes = file_header_to_bytes(file_header);
  const auto info_bytes = info_header_to_bytes(info);
  std::copy(file_bytes.begin(), file_bytes.end(), bytes.begin());
  std::copy(info_bytes.begin(), info_bytes.end(), bytes.begin() + file_header_bytes);
  return bytes;
}

bool is_picture_extension(std::string_view extension) {
  // The size must equal the number of names: a larger one would add empty entries, and a file
  // without an extension would then match.
  static constexpr std::array<std::string_view, 27> extensions = {
      "avif", "bmp", "dib", "gif", "heic", "heif", "ico",  "jp2",  "jpe",
      "jpeg", "jpg", "jxl", "pam", "pbm",  "pdf",  "pgm",  "png",  "pnm",
      "ppm",  "psd", "qoi", "svg", "tga",  "tif",  "tiff", "webp", "xpm"};
  // The match is exact, so the extension must come in lower case and without its dot.
  return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

}  // namespace bmp2epd
