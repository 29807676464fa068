/*
 * Builds BMP files byte by byte in a vector. A test first gets a Picture, from rows of letters or
 * from a fixed colour cycle, and make_bmp turns it into a file: the headers, any gap, the rows in
 * the order the layout asks for, then trailing bytes. The append functions grow the vector and so
 * must run in field order, while put_u32 and put_u16 overwrite bytes already there, which lets a
 * test spoil one header field of a finished file.
 */
#include "support/bmp_builder.h"

#include <cstdlib>
#include <stdexcept>

namespace test {

namespace {

Rgb class_colour(char letter) {
  switch (letter) {
    case 'W': return white;
    case 'R': return red;
    case 'G': return mid_grey;
    case 'K': return black;
    default: throw std::invalid_argument("unknown class letter");
  }
}

void append_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Lowest byte first, as BMP stores its numbers: 0x00000036 becomes 36 00 00 00.
void append_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::vector<std::uint8_t> headers(std::int32_t width, std::int32_t height, std::uint16_t bit_count,
                                  std::uint32_t compression, std::uint32_t info_size,
                                  std::uint32_t off_bits, std::uint32_t size_image,
                                  std::uint32_t file_size) {
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  append_u32(out, file_size);
  append_u32(out, 0);  // reserved
  append_u32(out, off_bits);
  append_u32(out, info_size);
  append_u32(out, static_cast<std::uint32_t>(width));
  append_u32(out, static_cast<std::uint32_t>(height));
  append_u16(out, 1);  // planes
  append_u16(out, bit_count);
  append_u32(out, compression);
  append_u32(out, size_image);
  append_u32(out, 2835);  // 72 dpi
  append_u32(out, 2835);
  append_u32(out, 0);             // colours used
  append_u32(out, 0);             // important colours
  // The fields above come to 14 + 40 = 54 bytes, so an info_size of 40 changes nothing here, a
  // larger one adds zeros and a smaller one cuts fields off the end.
  out.resize(14 + info_size, 0);  // a longer header's further fields stay 0
  return out;
}

}  // namespace

// The first row sets the width, so rows must not be empty and each row needs the same length; a
// shorter one would shift the pixels after it.
Picture picture_from_rows(const std::vector<std::string>& rows) {
  Picture picture{
      static_cast<std::int32_t>(rows.front().size()), static_cast<std::int32_t>(rows.size()), {}};
  for (const auto& row : rows) {
    for (const char letter : row) picture.pixels.push_back(class_colour(letter));
  }
  return picture;
}

Picture asymmetric_picture(std::int32_t width, std::int32_t height) {
  Picture picture{width, height, {}};
  // Blue-heavy is dark, but swapping red and blue would make it red.
  constexpr Rgb blue{0, 0, 255};
  constexpr Rgb cycle[] = {red, white, black, mid_grey, blue, red, red, mid_grey, white};
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      // The x * y term makes the step along a row depend on y, so rows are not just shifted copies
      // of each other. Pixel (1, 1) gives 2 + 5 + 1 = 8, the last entry, white.
      picture.pixels.push_back(cycle[static_cast<std::size_t>(x * 2 + y * 5 + x * y) % 9]);
    }
  }
  return picture;
}

std::vector<std::uint8_t> make_bmp(const Picture& picture, const BmpLayout& layout) {
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a stride of 16.
  const auto stride = static_cast<std::uint32_t>((3 * picture.width + 3) & ~3);
  const auto rows_bytes = stride * static_cast<std::uint32_t>(picture.height);
  const std::uint32_t off_bits = 14 + layout.info_header_size + layout.gap;
  // A size_image set by the test changes only the header field; the bytes written stay the same.
  const std::uint32_t size_image = layout.size_image.value_or(rows_bytes + layout.trailing);
  const std::uint32_t file_size = off_bits + rows_bytes + layout.trailing;
  // A negative height in the header marks the rows as stored top first.
  auto out =
      headers(picture.width, layout.top_down ? -picture.height : picture.height, layout.bit_count,
              layout.compression, layout.info_header_size, off_bits, size_image, file_size);
  out.resize(off_bits, 0x5A);  // the gap holds bytes that must not be taken for pixels
  if (layout.compression == 3) {
    // Masks start at 54, right after the first 40 info bytes, and overwrite the zeros or gap bytes
    // there. With a 40-byte header and a gap of 12, off_bits is 66, so three masks fit and the
    // fourth is left out.
    for (std::size_t m = 0, at = 54; m < layout.masks.size() && at + 4 <= off_bits; ++m, at += 4) {
      put_u32(out, at, layout.masks[m]);
    }
  }
  for (std::int32_t i = 0; i < picture.height; ++i) {
    // Bottom-up files start with the last row: for a height of 3, i = 0 takes y = 2.
    const std::int32_t y = layout.top_down ? i : picture.height - 1 - i;
    for (std::int32_t x = 0; x < picture.width; ++x) {
      const Rgb& p = picture.at(x, y);
      out.insert(out.end(), {p.b, p.g, p.r});
    }
    out.resize(out.size() + stride - static_cast<std::uint32_t>(3 * picture.width), layout.filler);
  }
  out.resize(out.size() + layout.trailing, 0x3C);
  return out;
}

std::vector<std::uint8_t> make_bmp_of_depth(std::uint16_t bit_count, std::int32_t width,
                                            std::int32_t height) {
  // Rounds the row's bits up to whole 32-bit words: 33 pixels of 1 bit need 2 words, 8 bytes.
  const auto stride = static_cast<std::uint32_t>(((bit_count * width + 31) / 32) * 4);
  // Four bytes for each of the 2^bit_count colours, so 1024 at 8 bits; deeper files get no
  // palette.
  const std::uint32_t palette = bit_count <= 8 ? (4u << bit_count) : 0;
  const std::uint32_t off_bits = 54 + palette;
  const std::uint32_t size_image = stride * static_cast<std::uint32_t>(height);
  auto out = headers(width, height, bit_count, 0, 40, off_bits, size_image, off_bits + size_image);
  out.resize(off_bits + size_image, 0x11);
  return out;
}

// Both put functions use at(), so an offset past the end throws std::out_of_range instead of
// growing the file.
void put_u32(std::vector<std::uint8_t>& file, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    file.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

void put_u16(std::vector<std::uint8_t>& file, std::size_t offset, std::uint16_t value) {
  file.at(offset) = static_cast<std::uint8_t>(value);
  file.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace test
