#include "prepare/picture.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace bmp2epd {

namespace {

constexpr int rgba_channels = 4;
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
  if (std::int64_t{width} * height > most_picture_pixels) {
    PictureFault f = fault(PictureFault::Reason::too_large);
    f.width = width;
    f.height = height;
    return f;
  }
  const std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_memory(padded.data(), length, &width, &height, &channels, rgba_channels));
  if (!pixels) return fault(PictureFault::Reason::damaged, failure_reason());
  Picture picture;
  picture.width = width;
  picture.height = height;
  const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  picture.rgba.assign(pixels.get(), pixels.get() + size);
  return picture;
}

}  // namespace

Result<Picture, PictureFault> decode_picture(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) - end_probe_bytes) {
    return fault(PictureFault::Reason::too_large);
  }
  // Some of the decoder's formats read a file cut short as if zeros followed. Decoded once with
  // zeros after its end and once with ones, a whole picture comes out the same both times.
  std::vector<std::uint8_t> padded(bytes.size() + end_probe_bytes, 0);
  std::copy(bytes.begin(), bytes.end(), padded.begin());
  auto picture = decode_padded(padded);
  if (!picture) return picture;
  std::fill(padded.begin() + static_cast<std::ptrdiff_t>(bytes.size()), padded.end(),
            std::uint8_t{0xFF});
  const auto again = decode_padded(padded);
  if (!again || again->rgba != picture->rgba) {
    return fault(PictureFault::Reason::damaged, "the file ends before its picture does");
  }
  return picture;
}

}  // namespace bmp2epd
