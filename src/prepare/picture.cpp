#include "prepare/picture.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <span>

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

Result<Picture, PictureFault> decode_picture(std::vector<std::uint8_t> file) {
  const std::size_t size = file.size();
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()) - end_probe_bytes) {
    return fault(PictureFault::Reason::too_large);
  }
  if (!jpeg_huffman_tables_fit(file)) {
    return fault(PictureFault::Reason::damaged, "a Huffman table holds more than 256 codes");
  }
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
  return picture;
}

}  // namespace bmp2epd
