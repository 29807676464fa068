#include "preview/preview_bmp.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "bmp/bmp_headers.h"
#include "planes/panel.h"
#include "planes/plane_layout.h"

namespace bmp2epd {

namespace {

// A group's class counts: white, mid grey, dark and red, 16 bits each from the lowest.
constexpr unsigned count_bits = 16;

// A pixel's place among the counts: white, mid grey, dark or red.
constexpr std::size_t class_index(unsigned level, bool is_red) {
  return is_red ? 3 : level == 0 ? 0 : level == 1 ? 1 : 2;
}

constexpr std::uint64_t counts_of(const std::array<PlanePixel, pixels_a_group>& pixels) {
  std::uint64_t counts = 0;
  for (const PlanePixel& pixel : pixels) {
    counts += std::uint64_t{1} << (count_bits * class_index(pixel.level, pixel.red));
  }
  return counts;
}

constexpr std::array<std::uint64_t, group_indexes> make_count_table() {
  std::array<std::uint64_t, group_indexes> table{};
  fill_group_table(table, counts_of);
  return table;
}

constexpr auto count_table = make_count_table();

std::uint64_t stride_of(const SourcePlanes& planes) {
  return rgb24_stride(static_cast<std::uint64_t>(planes.width));
}

}  // namespace

PreviewColours::PreviewColours(const Palette& palette)
    : tables_(std::make_unique<std::array<std::array<Group, group_indexes>, 2>>()) {
  for (std::size_t row_parity = 0; row_parity < 2; ++row_parity) {
    fill_group_table((*tables_)[row_parity],
                     [&](const std::array<PlanePixel, pixels_a_group>& pixels) {
                       Group bgr{};
                       for (std::size_t k = 0; k < pixels_a_group; ++k) {
                         // The group starts at an x that is a multiple of four: x + y is odd as k +
                         // y is.
                         const Rgb colour = palette.shown(pixels[k], (k + row_parity) % 2 != 0);
                         bgr[3 * k] = colour.b;
                         bgr[3 * k + 1] = colour.g;
                         bgr[3 * k + 2] = colour.r;
                       }
                       return bgr;
                     });
  }
}

namespace {

// Four counts of a picture's pixels, from tables that give each group of pixels' counts packed
// side by side (table_of_row(y) for the groups of row y) and from count_of(pixel, x, y) for the
// pixels after the last whole group of a row.
template <typename TableOfRow, typename CountOf>
std::array<std::uint64_t, 4> count_pixels(const SourcePlanes& planes, TableOfRow&& table_of_row,
                                          CountOf&& count_of) {
  const auto width = static_cast<std::size_t>(planes.width);
  const auto height = static_cast<std::size_t>(planes.height);
  const std::size_t whole = width / pixels_a_group * pixels_a_group;  // pixels in whole groups
  std::array<std::uint64_t, 4> counts{};
  // Four counts side by side in one word, each below 2^16: emptied before any can overflow.
  constexpr std::size_t groups_a_batch = ((std::size_t{1} << count_bits) - 1) / pixels_a_group;
  const auto add_batch = [&](std::uint64_t& packed) {
    for (std::size_t c = 0; c < counts.size(); ++c) {
      counts[c] += packed >> (count_bits * c) & ((std::uint64_t{1} << count_bits) - 1);
    }
    packed = 0;
  };
  for (std::size_t y = 0; y < height; ++y) {
    const auto& table = table_of_row(y);
    std::uint64_t packed = 0;
    std::size_t in_batch = 0;
    planes.for_each_group(y, whole / pixels_a_group, [&](std::size_t, std::size_t index) {
      packed += table[index];
      if (++in_batch == groups_a_batch) {
        add_batch(packed);
        in_batch = 0;
      }
    });
    add_batch(packed);
    // The last pixels of a row whose width is not a multiple of four, one at a time.
    for (std::size_t x = whole; x < width; ++x) {
      const PlanePixel pixel =
          planes.pixel(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y));
      ++counts[count_of(pixel, x, y)];
    }
  }
  return counts;
}

}  // namespace

ClassCounts count_classes(const SourcePlanes& planes) {
  const auto counts = count_pixels(
      planes, [](std::size_t) -> const auto& { return count_table; },
      [](PlanePixel pixel, std::size_t, std::size_t) {
        return class_index(pixel.level, pixel.red);
      });
  return {counts[0], counts[1], counts[2], counts[3]};
}

ColourCounts count_shown_colours(const SourcePlanes& planes, const Palette& palette) {
  // For rows of even y and of odd y: a checker falls on the other colour there.
  using Table = std::array<std::uint64_t, group_indexes>;
  const auto tables = std::make_unique<std::array<Table, 2>>();
  for (std::size_t row_parity = 0; row_parity < 2; ++row_parity) {
    fill_group_table(
        (*tables)[row_parity], [&](const std::array<PlanePixel, pixels_a_group>& pixels) {
          std::uint64_t counts = 0;
          for (std::size_t k = 0; k < pixels_a_group; ++k) {
            // A group starts at an x that is a multiple of four.
            const std::size_t colour = palette.shown_index(pixels[k], (k + row_parity) % 2 != 0);
            counts += std::uint64_t{1} << (count_bits * colour);
          }
          return counts;
        });
  }
  const auto counts = count_pixels(
      planes, [&](std::size_t y) -> const Table& { return (*tables)[y % 2]; },
      [&](PlanePixel pixel, std::size_t x, std::size_t y) {
        return palette.shown_index(pixel, (x + y) % 2 != 0);
      });
  ColourCounts shown{};
  std::copy(counts.begin(), counts.end(), shown.begin());
  return shown;
}

void draw_row_bgr(const SourcePlanes& planes, const PreviewColours& colours, std::size_t y,
                  std::span<std::uint8_t> row) {
  const auto width = static_cast<std::size_t>(planes.width);
  const std::size_t groups = (width + pixels_a_group - 1) / pixels_a_group;
  planes.for_each_group(y, groups, [&](std::size_t g, std::size_t index) {
    const PreviewColours::Group& four = colours.group(index, y);
    std::memcpy(row.data() + 3 * pixels_a_group * g, four.data(), four.size());
  });
}

bool fits_a_bmp(const SourcePlanes& planes) {
  return stride_of(planes) * static_cast<std::uint64_t>(planes.height) <=
         std::numeric_limits<std::uint32_t>::max() - rgb24_headers_bytes;
}

Status<SystemError> write_preview(std::FILE* out, const SourcePlanes& planes,
                                  const PreviewColours& colours) {
  const std::uint64_t stride = stride_of(planes);
  const auto height = static_cast<std::size_t>(planes.height);
  const auto width = static_cast<std::size_t>(planes.width);
  const auto headers = rgb24_file_headers(planes.width, planes.height);
  if (auto written = write_all(out, *headers); !written) return written;

  // Rows go out in pieces; a row's padding bytes stay zero.
  const auto row_bytes = static_cast<std::size_t>(stride);
  const std::size_t rows_a_piece = std::max<std::size_t>(1, file_piece_bytes / row_bytes);
  std::vector<std::uint8_t> piece(rows_a_piece * row_bytes + row_slack, 0);
  for (std::size_t stored = 0; stored < height;) {
    const std::size_t rows = std::min(rows_a_piece, height - stored);
    for (std::size_t i = 0; i < rows; ++i, ++stored) {
      const std::size_t y = height - 1 - stored;  // the file's first row is the picture's bottom
      std::uint8_t* out_row = piece.data() + i * row_bytes;
      // Groups of four; the last one may spill into the padding, which is then cleared.
      draw_row_bgr(planes, colours, y, std::span(out_row, 3 * width + row_slack));
      std::fill(out_row + 3 * width, out_row + row_bytes, std::uint8_t{0});
    }
    if (auto written = write_all(out, std::span(piece.data(), rows * row_bytes)); !written) {
      return written;
    }
  }
  return {};
}

}  // namespace bmp2epd
