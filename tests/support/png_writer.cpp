/*
 * Builds the whole PNG in memory as one string and hands it to write_file at the end. write_png
 * flattens the pixels into rows, zlib_stored wraps those in a zlib stream without compressing
 * them, and put_chunk frames each part with its length and checksum. Numbers go through put_be32,
 * most significant byte first, except the block lengths inside the zlib stream, which are
 * little-endian.
 */
#include "support/png_writer.h"

#include <array>
#include <string>

#include "support/test_files.h"

namespace test {

namespace {

std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    crc ^= static_cast<std::uint8_t>(c);
    // The mask 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
    // polynomial goes in only for a set bit.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

std::uint32_t adler32(const std::string& bytes) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char c : bytes) {
    a = (a + static_cast<std::uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

void put_be32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

// The length counts the data alone, while the checksum covers the type as well.
void put_chunk(std::string& out, const std::string& type, const std::string& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  out += type + data;
  put_be32(out, crc32(type + data));
}

// A zlib stream of stored blocks.
std::string zlib_stored(const std::string& raw) {
  std::string out = "\x78\x01";
  constexpr std::size_t most = 65535;
  std::size_t at = 0;
  // Testing at the end gives empty input its one final block. 70000 bytes make two blocks, of
  // 65535 and 4465; the second's length bytes are 71 11, then their complement 8E EE.
  do {
    const std::size_t length = std::min(most, raw.size() - at);
    const bool last = at + length == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(~length & 0xFF);
    out += static_cast<char>((~length >> 8) & 0xFF);
    out += raw.substr(at, length);
    at += length;
  } while (at < raw.size());
  put_be32(out, adler32(raw));
  return out;
}

}  // namespace

RgbaPicture draw(std::int32_t width, std::int32_t height,
                 const std::function<Rgba(std::int32_t, std::int32_t)>& pixel) {
  RgbaPicture picture{width, height, {}};
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) picture.pixels.push_back(pixel(x, y));
  }
  return picture;
}

void write_png(const std::filesystem::path& path, const RgbaPicture& picture) {
  std::string header;
  put_be32(header, static_cast<std::uint32_t>(picture.width));
  put_be32(header, static_cast<std::uint32_t>(picture.height));
  header += std::string{8, 6, 0, 0, 0};  // 8 bits a channel, RGBA, no interlace
  std::string raw;
  for (std::int32_t y = 0; y < picture.height; ++y) {
    raw += '\0';  // no filter
    for (std::int32_t x = 0; x < picture.width; ++x) {
      const Rgba& p = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
      raw += {static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b),
              static_cast<char>(p.a)};
    }
  }
  std::string file = "\x89PNG\r\n\x1a\n";
  put_chunk(file, "IHDR", header);
  put_chunk(file, "IDAT", zlib_stored(raw));
  put_chunk(file, "IEND", "");
  write_file(path, file);
}

}  // namespace test
