#include "preview/preview_bmp.h"

#include <array>
#include <limits>

#include "bmp/bmp_headers.h"
#include "planes/plane_layout.h"

namespace bmp2epd {

namespace {

struct Bgr {
  std::uint8_t b, g, r;
};

// By grey level, then red.
constexpr std::array<Bgr, 4> grey_colours = {
    {{255, 255, 255}, {128, 128, 128}, {64, 64, 64}, {0, 0, 0}}};
constexpr Bgr red_colour{0, 0, 255};

}  // namespace

std::optional<Preview> make_preview(const SourcePlanes& planes) {
  const auto width = static_cast<std::uint64_t>(planes.width);
  const auto height = static_cast<std::uint64_t>(planes.height);
  const std::uint64_t stride = rgb24_stride(width);
  const std::uint64_t headers = file_header_bytes + info_header_bytes;
  // bfSize is a 32-bit field.
  if (stride * height > std::numeric_limits<std::uint32_t>::max() - headers) return std::nullopt;

  Preview preview;
  BITMAPFILEHEADER file_header;
  file_header.bfType = bmp_mark;
  file_header.bfSize = static_cast<std::uint32_t>(headers + stride * height);
  file_header.bfOffBits = static_cast<std::uint32_t>(headers);
  BITMAPINFOHEADER info;
  info.biSize = info_header_bytes;
  info.biWidth = planes.width;
  info.biHeight = planes.height;  // positive: bottom-up
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biSizeImage = static_cast<std::uint32_t>(stride * height);
  info.biXPelsPerMeter = 2835;  // 72 dpi
  info.biYPelsPerMeter = 2835;
  const auto file_bytes = file_header_to_bytes(file_header);
  const auto info_bytes = info_header_to_bytes(info);
  preview.bmp.reserve(file_header.bfSize);
  preview.bmp.insert(preview.bmp.end(), file_bytes.begin(), file_bytes.end());
  preview.bmp.insert(preview.bmp.end(), info_bytes.begin(), info_bytes.end());

  const auto grey_row_bytes = static_cast<std::size_t>(planes.grey_row_bytes);
  const auto red_row_bytes = static_cast<std::size_t>(planes.red_row_bytes);
  for (std::size_t stored = 0; stored < height; ++stored) {
    const std::size_t d = height - 1 - stored;  // the file's first row is the picture's bottom
    for (std::size_t x = 0; x < width; ++x) {
      const auto column = static_cast<std::int64_t>(x);
      const std::uint8_t grey_byte =
          planes.grey[d * grey_row_bytes + static_cast<std::size_t>(grey_byte_of(column))];
      const std::uint8_t red_byte =
          planes.red[d * red_row_bytes + static_cast<std::size_t>(red_byte_of(column))];
      const unsigned level = grey_byte >> grey_shift_of(column) & 3U;
      const bool red = (red_byte >> red_shift_of(column) & 1U) != 0;
      const Bgr colour = red ? red_colour : grey_colours[level];
      preview.bmp.insert(preview.bmp.end(), {colour.b, colour.g, colour.r});
      if (red) {
        ++preview.counts.red;
      } else if (level == 0) {
        ++preview.counts.white;
      } else if (level == 1) {
        ++preview.counts.mid_grey;
      } else {
        ++preview.counts.dark;
      }
    }
    preview.bmp.resize(preview.bmp.size() + (stride - 3 * width), 0);
  }
  return preview;
}

}  // namespace bmp2epd
