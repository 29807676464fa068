#include "prepare/picture.h"

#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string_view>

namespace bmp2epd {

namespace {

constexpr int rgba_channels = 4;
// Pixels asked for as the file holds them: this version of stb_image turns a 16-bit PNM into
// another number of channels as if it were 8-bit, past the end of its buffer.
constexpr int file_channels = 0;
// Bytes after the file's end that a decoder that reads past it would meet.
constexpr std::size_t end_probe_bytes = 64;

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

PictureFault fault(PictureFault::Reason reason, std::string detail = {}) {
  PictureFault f;
  f.reason = reason;
  f.detail = std::move(detail);
  return f;
}

// Whether every Huffman table of a JPEG file holds at most the 256 codes that the decoder has
// room for: this version of stb_image builds a table of more past the end of its array. Walks
// the markers as the decoder does; a file that is no JPEG passes.
bool jpeg_huffman_tables_fit(std::span<const std::uint8_t> bytes) {
  constexpr std::uint8_t marker = 0xFF;
  constexpr std::uint8_t start_of_image = 0xD8;
  constexpr std::uint8_t huffman_table = 0xC4;
  constexpr std::uint8_t start_of_scan = 0xDA;
  constexpr std::size_t most_codes = 256;
  constexpr std::size_t counts = 16;
  // The decoder takes any number of fill bytes before the first marker too.
  std::size_t at = 0;
  while (at < bytes.size() && bytes[at] == marker) ++at;
  if (at == 0 || at == bytes.size() || bytes[at] != start_of_image) return true;
  ++at;
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != marker) {  // the decoder steps over bytes between segments, one at a time
      ++at;
      continue;
    }
    const std::uint8_t kind = bytes[at + 1];
    if (kind == marker) {  // fill bytes
      ++at;
      continue;
    }
    if (kind == 0x01 || (kind >= 0xD0 && kind <= 0xD9)) {  // markers without a length
      at += 2;
      continue;
    }
    const std::size_t length = std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    const std::size_t end = std::min(bytes.size(), at + 2 + length);
    if (kind == huffman_table) {
      // As the decoder reads them: tables while the segment's length lasts, each of a class
      // byte, 16 counts and its codes, whatever the file holds past its end.
      const auto byte_at = [&](std::size_t i) { return i < bytes.size() ? bytes[i] : 0U; };
      auto left = static_cast<std::int64_t>(length) - 2;
      for (std::size_t table = at + 4; left > 0;) {
        std::size_t codes = 0;
        for (std::size_t i = 0; i < counts; ++i) codes += byte_at(table + 1 + i);
        if (codes > most_codes) return false;
        table += 1 + counts + codes;
        left -= static_cast<std::int64_t>(1 + counts + codes);
      }
    }
    at = end;
    if (kind == start_of_scan) {
      // The scan's data, up to the next marker that is not a stuffed byte or a restart.
      while (at + 1 < bytes.size() && !(bytes[at] == marker && bytes[at + 1] != 0 &&
                                        !(bytes[at + 1] >= 0xD0 && bytes[at + 1] <= 0xD7))) {
        ++at;
      }
    }
  }
  return true;
}

// A JPEG's segments before its first scan: for each, its marker's kind and its data, cut to the
// bytes that the file holds. Stops at the first thing that is not a segment.
template <typename Visit>
void for_each_jpeg_header_segment(std::span<const std::uint8_t> bytes, Visit&& visit) {
  constexpr std::uint8_t marker = 0xFF;
  constexpr std::uint8_t start_of_image = 0xD8;
  constexpr std::uint8_t start_of_scan = 0xDA;
  if (bytes.size() < 2 || bytes[0] != marker || bytes[1] != start_of_image) return;
  std::size_t at = 2;
  while (at + 4 <= bytes.size() && bytes[at] == marker && bytes[at + 1] != start_of_scan) {
    const std::size_t length = std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    if (length < 2) return;
    const std::size_t end = std::min(bytes.size(), at + 2 + length);
    visit(bytes[at + 1], bytes.subspan(at + 4, end - (at + 4)));
    at = end;
  }
}

// The value of tag 0x0112 in the first image's directory of an EXIF block, 0 where it has none.
unsigned orientation_tag(std::span<const std::uint8_t> exif) {
  constexpr std::string_view exif_mark{"Exif\0\0", 6};
  constexpr std::uint16_t orientation = 0x0112;
  constexpr std::uint16_t short_type = 3;
  constexpr std::size_t entry_bytes = 12;
  if (exif.size() < exif_mark.size() ||
      !std::equal(exif_mark.begin(), exif_mark.end(), exif.begin())) {
    return 0;
  }
  const auto tiff = exif.subspan(exif_mark.size());
  if (tiff.size() < 8) return 0;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 0;
  const auto number = [&](std::size_t at, std::size_t bytes) -> std::uint32_t {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      const std::uint32_t byte = tiff[little ? at + bytes - 1 - i : at + i];
      value = value << 8 | byte;
    }
    return value;
  };
  const std::size_t directory = number(4, 4);
  if (directory > tiff.size() || tiff.size() - directory < 2) return 0;
  const std::size_t entries = number(directory, 2);
  for (std::size_t e = 0; e < entries; ++e) {
    const std::size_t at = directory + 2 + e * entry_bytes;
    if (at + entry_bytes > tiff.size()) return 0;
    if (number(at, 2) == orientation && number(at + 2, 2) == short_type && number(at + 4, 4) == 1) {
      return number(at + 8, 2);
    }
  }
  return 0;
}

// The decoder's reason, or a plain one where it gives none.
std::string failure_reason() {
  const char* reason = stbi_failure_reason();
  return reason != nullptr && *reason != '\0' ? reason : "the file is damaged";
}

Result<Picture, PictureFault> decode_padded(std::span<const std::uint8_t> padded) {
  const auto length = static_cast<int>(padded.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(padded.data(), length, &width, &height, &channels) == 0) {
    // Asking for the size tries every format and keeps the last one's reason. Decoding stops
    // at the same header, in the one format that the file's mark names, and says why.
    stbi_image_free(
        stbi_load_from_memory(padded.data(), length, &width, &height, &channels, rgba_channels));
    const char* reason = stbi_failure_reason();
    if (reason == nullptr || std::strcmp(reason, "unknown image type") == 0) {
      return fault(PictureFault::Reason::not_a_picture);
    }
    if (std::strcmp(reason, "too large") == 0) return fault(PictureFault::Reason::too_large);
    return fault(PictureFault::Reason::damaged, failure_reason());
  }
  if (width <= 0 || height <= 0) return fault(PictureFault::Reason::damaged, "it has no pixels");
  if (std::int64_t{width} * height > most_picture_pixels) {
    PictureFault f = fault(PictureFault::Reason::too_large);
    f.width = width;
    f.height = height;
    return f;
  }
  const std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_memory(padded.data(), length, &width, &height, &channels, file_channels));
  if (!pixels) return fault(PictureFault::Reason::damaged, failure_reason());
  if (width <= 0 || height <= 0) return fault(PictureFault::Reason::damaged, "it has no pixels");
  Picture picture;
  picture.width = width;
  picture.height = height;
  if (channels < 1 || channels > rgba_channels) {
    return fault(PictureFault::Reason::damaged, "its pixels have no colours that can be read");
  }
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  picture.rgba.resize(count * rgba_channels);
  const auto n = static_cast<std::size_t>(channels);
  const bool grey = n <= 2;
  const bool alpha = n == 2 || n == 4;
  for (std::size_t i = 0; i < count; ++i) {
    const stbi_uc* from = pixels.get() + i * n;
    std::uint8_t* to = &picture.rgba[i * rgba_channels];
    to[0] = from[0];
    to[1] = grey ? from[0] : from[1];
    to[2] = grey ? from[0] : from[2];
    to[3] = alpha ? from[n - 1] : std::uint8_t{255};
  }
  return picture;
}

}  // namespace

Orientation exif_orientation(std::span<const std::uint8_t> file) {
  constexpr std::uint8_t exif_segment = 0xE1;  // APP1
  unsigned tag = 0;
  for_each_jpeg_header_segment(file, [&](std::uint8_t kind, std::span<const std::uint8_t> data) {
    if (kind == exif_segment && tag == 0) tag = orientation_tag(data);
  });
  // By the tag's value, from 1: as stored, mirrored, turned 180, mirrored and turned 180 (upside
  // down), mirrored and turned 270, turned 90, mirrored and turned 90, turned 270.
  constexpr std::array<Orientation, 8> orientations = {{{false, 0},
                                                        {true, 0},
                                                        {false, 180},
                                                        {true, 180},
                                                        {true, 270},
                                                        {false, 90},
                                                        {true, 90},
                                                        {false, 270}}};
  if (tag < 1 || tag > orientations.size()) return {};
  return orientations[tag - 1];
}

Result<Picture, PictureFault> decode_picture(std::vector<std::uint8_t> file) {
  const std::size_t size = file.size();
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()) - end_probe_bytes) {
    return fault(PictureFault::Reason::too_large);
  }
  if (!jpeg_huffman_tables_fit(file)) {
    return fault(PictureFault::Reason::damaged, "a Huffman table holds more than 256 codes");
  }
  const Orientation orientation = exif_orientation(file);
  // Some of the decoder's formats read a file cut short as if zeros followed. Decoded once with
  // zeros after its end and once with ones, a whole picture comes out the same both times.
  file.resize(size + end_probe_bytes, 0);
  auto picture = decode_padded(file);
  if (!picture) return picture;
  std::fill(file.begin() + static_cast<std::ptrdiff_t>(size), file.end(), std::uint8_t{0xFF});
  const auto again = decode_padded(file);
  if (!again || again->rgba != picture->rgba) {
    return fault(PictureFault::Reason::damaged, "the file ends before its picture does");
  }
  picture->orientation = orientation;
  return picture;
}

}  // namespace bmp2epd
