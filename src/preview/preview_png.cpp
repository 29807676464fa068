#include "preview/preview_png.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "preview/deflate.h"
#include "preview/preview_bmp.h"

namespace bmp2epd {

namespace {

constexpr std::array<std::uint8_t, 8> png_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// PNG's sizes are 31-bit numbers.
constexpr std::uint64_t most_png_size = std::numeric_limits<std::int32_t>::max();

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A chunk: its length, its type and data, and their CRC.
Status<SystemError> write_chunk(std::FILE* out, const char (&type)[5],
                                const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> chunk;
  chunk.reserve(data.size() + 12);
  put_be32(chunk, static_cast<std::uint32_t>(data.size()));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  put_be32(chunk, crc32_of(std::span(chunk).subspan(4)));
  return write_all(out, chunk);
}

#if !defined(BMP2EPD_HAVE_DEFLATE)

// A stored block of zlib holds at most this many bytes.
constexpr std::size_t stored_block_bytes = 65535;
// Sums of zlib's Adler-32 are taken modulo this prime.
constexpr std::uint32_t adler_modulus = 65521;

// The picture's rows as zlib's stored blocks, one IDAT chunk each: a filter byte (none), then
// red, green and blue for each pixel.
class ImageData {
 public:
  ImageData(std::FILE* out, std::uint64_t raw_bytes) : out_(out), left_(raw_bytes) {
    // At most 11 bytes join the data: 2 of zlib header, 5 of block header and 4 of checksum.
    block_.reserve(stored_block_bytes + 16);
    block_.push_back(0x78);  // deflate, a 32 KiB window
    block_.push_back(0x01);  // no preset dictionary, the fastest level
    start_block();
  }

  Status<SystemError> add(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
      block_.push_back(byte);
      adler_a_ = (adler_a_ + byte) % adler_modulus;
      adler_b_ = (adler_b_ + adler_a_) % adler_modulus;
      --left_;
      if (++in_block_ == block_length_) {
        // The checksum of the uncompressed bytes follows the last block's data, inside the same
        // IDAT chunk.
        if (left_ == 0) put_be32(block_, adler_b_ << 16 | adler_a_);
        if (auto written = write_chunk(out_, "IDAT", block_); !written) return written;
        block_.clear();
        if (left_ != 0) start_block();
      }
    }
    return {};
  }

 private:
  // Needs left_ to still count the whole coming block. For 800 x 480 pixels, 480 rows of 2401
  // bytes make 1152480: 17 full blocks and a last one of 38385.
  void start_block() {
    block_length_ = static_cast<std::size_t>(std::min<std::uint64_t>(left_, stored_block_bytes));
    in_block_ = 0;
    const bool last = left_ == block_length_;
    const auto length = static_cast<std::uint16_t>(block_length_);
    block_.push_back(last ? 1 : 0);
    block_.push_back(static_cast<std::uint8_t>(length & 0xFFU));
    block_.push_back(static_cast<std::uint8_t>(length >> 8));
    // The length is repeated complemented, low byte first: 38385 is 0x95F1, stored as F1 95 0E 6A.
    block_.push_back(static_cast<std::uint8_t>(~length & 0xFFU));
    block_.push_back(static_cast<std::uint8_t>((~length >> 8) & 0xFFU));
  }

  std::FILE* out_;
  std::uint64_t left_;
  std::vector<std::uint8_t> block_;
  std::size_t block_length_ = 0;
  std::size_t in_block_ = 0;
  std::uint32_t adler_a_ = 1;
  std::uint32_t adler_b_ = 0;
};

#endif  // !BMP2EPD_HAVE_DEFLATE

#if defined(BMP2EPD_HAVE_DEFLATE)

// Bytes of deflated data an IDAT chunk.
constexpr std::size_t idat_bytes = std::size_t{1} << 16;

// The colours that the preview draws, as a PNG's palette, and the packed indexes of every
// group's four pixels: 16 bits of four indexes of 4 bits, the leftmost highest, or of fewer bits
// in the lowest bits where the palette has fewer colours.
class IndexedColours {
 public:
  explicit IndexedColours(const PreviewColours& colours) {
    std::array<std::array<std::array<std::uint8_t, pixels_a_group>, group_indexes>, 2> indexes{};
    for (std::size_t parity = 0; parity < 2; ++parity) {
      for (std::size_t index = 0; index < group_indexes; ++index) {
        const PreviewColours::Group& bgr = colours.group(index, parity);
        for (std::size_t k = 0; k < pixels_a_group; ++k) {
          indexes[parity][index][k] = index_of({bgr[3 * k + 2], bgr[3 * k + 1], bgr[3 * k]});
        }
      }
    }
    const int bits = depth();
    for (std::size_t parity = 0; parity < 2; ++parity) {
      for (std::size_t index = 0; index < group_indexes; ++index) {
        unsigned packed = 0;
        for (const std::uint8_t i : indexes[parity][index]) packed = packed << bits | i;
        packed_[parity][index] = static_cast<std::uint16_t>(packed);
      }
    }
  }
  // 1, 2 or 4 bits a pixel: as few as the colours need.
  int depth() const { return palette_.size() <= 2 ? 1 : palette_.size() <= 4 ? 2 : 4; }
  const std::vector<Rgb>& palette() const { return palette_; }
  std::uint16_t group(std::size_t index, std::size_t y) const { return packed_[y % 2][index]; }

 private:
  std::uint8_t index_of(Rgb colour) {
    const auto found = std::find(palette_.begin(), palette_.end(), colour);
    if (found != palette_.end()) return static_cast<std::uint8_t>(found - palette_.begin());
    palette_.push_back(colour);
    return static_cast<std::uint8_t>(palette_.size() - 1);
  }
  std::vector<Rgb> palette_;
  std::array<std::array<std::uint16_t, group_indexes>, 2> packed_{};
};

Status<SystemError> write_indexed_png(std::FILE* out, const SourcePlanes& planes,
                                      const PreviewColours& colours) {
  const auto indexed = std::make_unique<IndexedColours>(colours);
  const int depth = indexed->depth();
  std::vector<std::uint8_t> header;
  put_be32(header, static_cast<std::uint32_t>(planes.width));
  put_be32(header, static_cast<std::uint32_t>(planes.height));
  // Indexed colour of depth bits a pixel, no interlace.
  header.insert(header.end(), {static_cast<std::uint8_t>(depth), 3, 0, 0, 0});
  if (auto written = write_chunk(out, "IHDR", header); !written) return written;
  std::vector<std::uint8_t> palette;
  for (const Rgb& colour : indexed->palette())
    palette.insert(palette.end(), {colour.r, colour.g, colour.b});
  if (auto written = write_chunk(out, "PLTE", palette); !written) return written;

  const auto width = static_cast<std::size_t>(planes.width);
  const auto height = static_cast<std::size_t>(planes.height);
  const std::size_t groups = (width + pixels_a_group - 1) / pixels_a_group;
  // A group's pixels take depth bits each: two bytes of four indexes of 4 bits, one byte of
  // four of 2, or half a byte of four of 1. A last group's pixels beyond the width are the
  // rows' unused bits, which PNG leaves to the writer: they stay in the last byte.
  const std::size_t bytes = (width * static_cast<std::size_t>(depth) + 7) / 8;
  std::vector<std::uint8_t> row(1 + groups * 2, 0);  // the filter byte first: none
  // The deflated rows go out in IDAT chunks as they fill them.
  DeflatedStream data(idat_bytes, [out](std::span<const std::uint8_t> piece) {
    return write_chunk(out, "IDAT", std::vector<std::uint8_t>(piece.begin(), piece.end()));
  });
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* to = row.data() + 1;
    if (depth == 4) {
      planes.for_each_group(y, groups, [&](std::size_t g, std::size_t index) {
        const std::uint16_t packed = indexed->group(index, y);
        to[2 * g] = static_cast<std::uint8_t>(packed >> 8);
        to[2 * g + 1] = static_cast<std::uint8_t>(packed & 0xFFU);
      });
    } else if (depth == 2) {
      planes.for_each_group(y, groups, [&](std::size_t g, std::size_t index) {
        to[g] = static_cast<std::uint8_t>(indexed->group(index, y));
      });
    } else {
      planes.for_each_group(y, groups, [&](std::size_t g, std::size_t index) {
        const auto packed = static_cast<unsigned>(indexed->group(index, y));
        to[g / 2] = static_cast<std::uint8_t>(g % 2 == 0 ? packed << 4 : (to[g / 2] | packed));
      });
    }
    if (auto added = data.add(std::span(row).first(1 + bytes)); !added) return added;
  }
  if (auto finished = data.finish(); !finished) return finished;
  return write_chunk(out, "IEND", {});
}

#endif

}  // namespace

bool names_a_png(NativeStringView path) { return extension_of(path) == "png"; }

// A row with its filter byte must fit too, which limits the width to 715827882. The 64-bit
// arithmetic keeps 3 x width from overflowing.
bool fits_a_png(const SourcePlanes& planes) {
  return static_cast<std::uint64_t>(planes.width) <= most_png_size &&
         static_cast<std::uint64_t>(planes.height) <= most_png_size &&
         3 * static_cast<std::uint64_t>(planes.width) + 1 <= most_png_size;
}

Status<SystemError> write_preview_png(std::FILE* out, const SourcePlanes& planes,
                                      const PreviewColours& colours) {
  if (auto written = write_all(out, png_signature); !written) return written;
#if defined(BMP2EPD_HAVE_DEFLATE)
  return write_indexed_png(out, planes, colours);
#else
  const auto width = static_cast<std::size_t>(planes.width);
  const auto height = static_cast<std::size_t>(planes.height);
  std::vector<std::uint8_t> header;
  put_be32(header, static_cast<std::uint32_t>(planes.width));
  put_be32(header, static_cast<std::uint32_t>(planes.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits a channel, RGB, no interlace
  if (auto written = write_chunk(out, "IHDR", header); !written) return written;

  const std::uint64_t row_bytes = 1 + 3 * static_cast<std::uint64_t>(width);
  ImageData data(out, row_bytes * height);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(row_bytes) + row_slack);
  for (std::size_t y = 0; y < height; ++y) {
    draw_row_bgr(planes, colours, y, std::span(row).subspan(1));
    row[0] = 0;  // no filter
    for (std::size_t x = 0; x < width; ++x) std::swap(row[1 + 3 * x], row[3 + 3 * x]);
    if (auto added = data.add(std::span(row).first(static_cast<std::size_t>(row_bytes))); !added) {
      return added;
    }
  }
  return write_chunk(out, "IEND", {});
#endif
}

}  // namespace bmp2epd
