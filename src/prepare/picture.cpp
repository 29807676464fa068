#include "prepare/picture.h"

#include <cstring>
#include <limits>
#include <memory>

#include <stb_image.h>

namespace bmp2epd {

namespace {

constexpr int rgba_channels = 4;

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

PictureFault fault(PictureFault::Reason reason, std::string detail = {}) {
  PictureFault f;
  f.reason = reason;
  f.detail = std::move(detail);
  return f;
}

}  // namespace

Result<Picture, PictureFault> decode_picture(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return fault(PictureFault::Reason::too_large);
  }
  const auto length = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(bytes.data(), length, &width, &height, &channels) == 0) {
    const char* reason = stbi_failure_reason();
    if (reason == nullptr || std::strcmp(reason, "unknown image type") == 0) {
      return fault(PictureFault::Reason::not_a_picture);
    }
    return fault(PictureFault::Reason::damaged, reason);
  }
  if (std::int64_t{width} * height > most_picture_pixels) {
    PictureFault f = fault(PictureFault::Reason::too_large);
    f.width = width;
    f.height = height;
    return f;
  }
  const std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, rgba_channels));
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    return fault(PictureFault::Reason::damaged, reason != nullptr ? reason : "");
  }
  Picture picture;
  picture.width = width;
  picture.height = height;
  const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  picture.rgba.assign(pixels.get(), pixels.get() + size);
  return picture;
}

}  // namespace bmp2epd
