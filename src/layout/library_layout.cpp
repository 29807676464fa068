#include "layout/library_layout.h"

#include <algorithm>

#include "planes/plane_layout.h"
#include "planes/turning.h"

namespace bmp2epd {

namespace {

// Table entries for one array: a group's value for each parity of its first pixel's x + y.
constexpr std::size_t entries_an_array = 2 * group_indexes;

std::size_t table_start(std::size_t array, unsigned parity) {
  return (array * 2 + parity) * group_indexes;
}

// Puts pixel x's value of bits bits into a row, in the planes' bit order.
void put_value(std::span<std::uint8_t> row, std::int64_t x, int bits, unsigned value) {
  const unsigned mask = (1U << bits) - 1;
  const unsigned shift = pixel_shift_of(x, bits);
  auto& byte = row[static_cast<std::size_t>(pixel_byte_of(x, bits))];
  byte = static_cast<std::uint8_t>((byte & ~(mask << shift)) | value << shift);
}

}  // namespace

LibraryLayout::LibraryLayout(const SourcePlanes& planes, const LayoutOptions& options)
    : planes_(planes), options_(options) {
  const bool turned = options.rotate == 90 || options.rotate == 270;
  width_ = turned ? planes.height : planes.width;
  height_ = turned ? planes.width : planes.height;
  const std::int64_t pad = options.pad;
  const std::int64_t padded_width = (width_ + pad - 1) / pad * pad;
  for (const LayoutArrayShape& shape : layout_arrays(options.kind)) {
    arrays_.push_back({shape.suffix, shape.reader, shape.row_bytes_macro, shape.bits_a_pixel,
                       shape.holds, (padded_width * shape.bits_a_pixel + 7) / 8});
  }

  // The planes' rows are copied as they are; the other layouts' are made through the table.
  if (options.rotate != 0 || options.kind == LayoutKind::planes) return;
  four_pixels_.resize(arrays_.size() * entries_an_array);
  for (std::size_t a = 0; a < arrays_.size(); ++a) {
    for (unsigned parity = 0; parity < 2; ++parity) {
      auto table = std::span(four_pixels_).subspan(table_start(a, parity), group_indexes);
      fill_group_table(table, [&](const std::array<PlanePixel, pixels_a_group>& pixels) {
        unsigned packed = 0;
        for (std::size_t k = 0; k < pixels_a_group; ++k) {
          packed = packed << arrays_[a].bits_a_pixel |
                   value_of(a, pixels[k], static_cast<std::int64_t>(k), parity);
        }
        return static_cast<std::uint8_t>(packed);
      });
    }
  }
}

PlanePixel LibraryLayout::pixel_at(std::int64_t x, std::int64_t y) const {
  const PixelPlace from =
      place_before_turning(x, y, planes_.width, planes_.height, options_.rotate);
  return planes_.pixel(from.x, from.y);
}

unsigned LibraryLayout::paper(std::size_t a) const {
  return paper_value(arrays_[a].holds, options_.ink);
}

unsigned LibraryLayout::value_of(std::size_t a, PlanePixel pixel, std::int64_t x,
                                 std::int64_t y) const {
  return array_value(arrays_[a].holds, pixel, {options_.ink, options_.mid, options_.red},
                     ((x + y) & 1) != 0);
}

std::uint8_t LibraryLayout::paper_byte(std::size_t a) const {
  unsigned byte = 0;
  for (int shift = 0; shift < 8; shift += arrays_[a].bits_a_pixel) byte |= paper(a) << shift;
  return static_cast<std::uint8_t>(byte);
}

void LibraryLayout::make_row(std::size_t a, std::int64_t y, std::span<std::uint8_t> row) const {
  const int bits = arrays_[a].bits_a_pixel;
  std::fill(row.begin(), row.end(), paper_byte(a));
  if (options_.rotate == 0) {
    make_row_unturned(a, y, row);
    return;
  }
  // A turned picture, pixel by pixel.
  for (std::int64_t x = 0; x < width_; ++x) {
    put_value(row, x, bits, value_of(a, pixel_at(x, y), x, y));
  }
}

void LibraryLayout::make_row_unturned(std::size_t a, std::int64_t y,
                                      std::span<std::uint8_t> row) const {
  const auto source_row = static_cast<std::size_t>(y);
  const std::uint8_t* grey =
      planes_.grey.data() + source_row * static_cast<std::size_t>(planes_.grey_row_bytes);
  const std::uint8_t* red =
      planes_.red.data() + source_row * static_cast<std::size_t>(planes_.red_row_bytes);
  if (options_.kind == LayoutKind::planes) {
    const std::uint8_t* plane_row = a == 0 ? grey : red;
    std::copy(plane_row, plane_row + row.size(), row.begin());
    return;
  }
  // x is a multiple of four: its parity with y is y's.
  const auto parity = static_cast<unsigned>(y & 1);
  const std::size_t whole = static_cast<std::size_t>(width_) / pixels_a_group;
  const std::uint8_t* table = four_pixels_.data() + table_start(a, parity);
  if (arrays_[a].bits_a_pixel == 2) {
    planes_.for_each_group(source_row, whole,
                           [&](std::size_t g, std::size_t index) { row[g] = table[index]; });
  } else {
    // Two groups to a byte. A last group alone keeps the paper in the byte's low half.
    planes_.for_each_group_pair(source_row, whole / 2,
                                [&](std::size_t p, std::size_t first, std::size_t second) {
                                  const unsigned high = table[first];
                                  const unsigned low = table[second];
                                  row[p] = static_cast<std::uint8_t>(high << 4 | low);
                                });
    if (whole % 2 != 0) {
      std::uint8_t& last = row[whole / 2];
      const unsigned value = table[planes_.group_index(source_row, whole - 1)];
      last = static_cast<std::uint8_t>(value << 4 | (last & 15U));
    }
  }
  // The last pixels of a row whose width is not a multiple of four, one at a time.
  for (auto x = static_cast<std::int64_t>(whole * pixels_a_group); x < width_; ++x) {
    put_value(row, x, arrays_[a].bits_a_pixel, value_of(a, pixel_at(x, y), x, y));
  }
}

}  // namespace bmp2epd
