#include "preview/preview_png.h"

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "preview/preview_bmp.h"

namespace bmp2epd {

namespace {

constexpr std::array<std::uint8_t, 8> png_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A stored block of zlib holds at most this many bytes.
constexpr std::size_t stored_block_bytes = 65535;
// Sums of zlib's Adler-32 are taken modulo this prime.
constexpr std::uint32_t adler_modulus = 65521;
// PNG's sizes are 31-bit numbers.
constexpr std::uint64_t most_png_size = std::numeric_limits<std::int32_t>::max();

std::array<std::uint32_t, 256> crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

std::uint32_t crc_of(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0) {
  static const std::array<std::uint32_t, 256> table = crc_table();
  crc = ~crc;
  for (const std::uint8_t byte : bytes) crc = table[(crc ^ byte) & 0xFFU] ^ (crc >> 8);
  return ~crc;
}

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
  put_be32(chunk, crc_of(std::span(chunk).subspan(4)));
  return write_all(out, chunk);
}

// The picture's rows as zlib's stored blocks, one IDAT chunk each: a filter byte (none), then
// red, green and blue for each pixel.
class ImageData {
 public:
  ImageData(std::FILE* out, std::uint64_t raw_bytes) : out_(out), left_(raw_bytes) {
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
        if (left_ == 0) put_be32(block_, adler_b_ << 16 | adler_a_);
        if (auto written = write_chunk(out_, "IDAT", block_); !written) return written;
        block_.clear();
        if (left_ != 0) start_block();
      }
    }
    return {};
  }

 private:
  void start_block() {
    block_length_ = static_cast<std::size_t>(std::min<std::uint64_t>(left_, stored_block_bytes));
    in_block_ = 0;
    const bool last = left_ == block_length_;
    const auto length = static_cast<std::uint16_t>(block_length_);
    block_.push_back(last ? 1 : 0);
    block_.push_back(static_cast<std::uint8_t>(length & 0xFFU));
    block_.push_back(static_cast<std::uint8_t>(length >> 8));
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

}  // namespace

bool names_a_png(NativeStringView path) { return extension_of(path) == "png"; }

bool fits_a_png(const SourcePlanes& planes) {
  return static_cast<std::uint64_t>(planes.width) <= most_png_size &&
         static_cast<std::uint64_t>(planes.height) <= most_png_size &&
         3 * static_cast<std::uint64_t>(planes.width) + 1 <= most_png_size;
}

Status<SystemError> write_preview_png(std::FILE* out, const SourcePlanes& planes,
                                      const PreviewColours& colours) {
  const auto width = static_cast<std::size_t>(planes.width);
  const auto height = static_cast<std::size_t>(planes.height);
  if (auto written = write_all(out, png_signature); !written) return written;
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
}

}  // namespace bmp2epd
