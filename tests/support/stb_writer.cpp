/*
 * Encodes RGBA pictures in memory through stb_image_write, whose implementation is compiled into
 * this file and must be in no other, with its file-writing functions left out. Each encoder first
 * copies the channels it needs into a tightly packed buffer, then collects the library's output
 * through a shared callback and throws if the library reports failure. The orientation function
 * works on a finished JPEG instead, splicing a hand-built EXIF segment into it.
 */
#include "support/stb_writer.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include <stdexcept>

namespace test {

namespace {

// The library may hand over its output in several pieces, so each is added at the end of the
// vector that context points to.
void append_to(void* context, void* data, int size) {
  auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

}  // namespace

std::vector<std::uint8_t> compressed_png_of(const RgbaPicture& picture) {
  std::vector<std::uint8_t> rgba;
  for (const Rgba& p : picture.pixels) rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
  std::vector<std::uint8_t> png;
  // The last argument is the bytes from one row to the next: four a pixel, with no padding between
  // rows.
  if (stbi_write_png_to_func(append_to, &png, picture.width, picture.height, 4, rgba.data(),
                             picture.width * 4) == 0) {
    throw std::runtime_error("the PNG cannot be written");
  }
  return png;
}

std::vector<std::uint8_t> grey_alpha_png_of(const RgbaPicture& picture) {
  std::vector<std::uint8_t> grey_alpha;
  // Red stands for the grey level, so the picture should be grey already: (10, 200, 30, 255) would
  // be stored as grey 10, alpha 255.
  for (const Rgba& p : picture.pixels) grey_alpha.insert(grey_alpha.end(), {p.r, p.a});
  std::vector<std::uint8_t> png;
  if (stbi_write_png_to_func(append_to, &png, picture.width, picture.height, 2, grey_alpha.data(),
                             picture.width * 2) == 0) {
    throw std::runtime_error("the PNG cannot be written");
  }
  return png;
}

std::vector<std::uint8_t> jpeg_of(const RgbaPicture& picture, int quality) {
  std::vector<std::uint8_t> rgb;
  // Alpha is left out without blending, so a fully transparent pixel shows its stored colour.
  for (const Rgba& p : picture.pixels) rgb.insert(rgb.end(), {p.r, p.g, p.b});
  std::vector<std::uint8_t> jpeg;
  if (stbi_write_jpg_to_func(append_to, &jpeg, picture.width, picture.height, 3, rgb.data(),
                             quality) == 0) {
    throw std::runtime_error("the JPEG cannot be written");
  }
  return jpeg;
}

std::vector<std::uint8_t> with_exif_orientation(std::vector<std::uint8_t> jpeg,
                                                std::uint16_t orientation, bool big_endian) {
  std::vector<std::uint8_t> tiff;
  const auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      // The value 0x0112 in two bytes is written as 01 12 big-endian (shifts 8, 0) and as 12 01
      // little-endian (shifts 0, 8).
      const int shift = big_endian ? 8 * (bytes - 1 - i) : 8 * i;
      tiff.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  };
  tiff.insert(tiff.end(), big_endian ? std::initializer_list<std::uint8_t>{'M', 'M'}
                                     : std::initializer_list<std::uint8_t>{'I', 'I'});
  put(42, 2);
  // Offsets count from the byte-order mark: 2 + 2 + 4 bytes of header put the directory at 8.
  put(8, 4);  // the first directory follows the header
  put(2, 2);  // two entries: a resolution unit before the orientation, as cameras write
  put(0x0128, 2), put(3, 2), put(1, 4), put(2, 2), put(0, 2);
  // A two-byte value sits at the start of its four-byte field in either byte order, hence the
  // separate zero filler; written as one big-endian four-byte number, it would be read as 0.
  put(0x0112, 2), put(3, 2), put(1, 4), put(orientation, 2), put(0, 2);
  put(0, 4);  // no next directory
  std::vector<std::uint8_t> segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  // The length counts its own two bytes but not the marker before them: 10 + 38 bytes give 46. It
  // is big-endian whatever order the EXIF block uses.
  const std::size_t length = segment.size() - 2;
  segment[2] = static_cast<std::uint8_t>(length >> 8);
  segment[3] = static_cast<std::uint8_t>(length & 0xFF);
  // The segment goes right after the two-byte start marker, so jpeg must hold at least those two
  // bytes.
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

}  // namespace test
