#include "bmp/bmp_loader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

namespace bmp2epd {

namespace {

constexpr std::size_t headers_bytes = file_header_bytes + info_header_bytes;

// Below 40 bytes are the OS/2 headers, whose fields are laid out differently.
constexpr std::uint32_t min_info_header_bytes = 40;

// The bytes to read from bfOffBits: biSizeImage, which may be 0 or too small for the rows of an
// uncompressed picture, so a 24-bit picture takes at least what its rows need.
std::optional<std::uint64_t> pixel_bytes_to_read(const BITMAPINFOHEADER& info) {
  if (info.biBitCount != 24) return info.biSizeImage;
  const auto geometry = rgb24_geometry(info);
  if (!geometry) return std::nullopt;
  return std::max<std::uint64_t>(info.biSizeImage, geometry->pixel_bytes);
}

bool file_holds(std::uint64_t file_size, std::uint64_t offset, std::uint64_t count) {
  return count == 0 || (offset <= file_size && count <= file_size - offset);
}

}  // namespace

std::optional<PixelBlock> PixelBlock::allocate(std::size_t size) {
  LargeBuffer bytes = allocate_large_buffer(size);
  if (!bytes) return std::nullopt;
  return PixelBlock(std::move(bytes), size);
}

std::optional<PixelBlock> read_bmp(std::FILE* file, BITMAPINFOHEADER& header) {
  std::array<std::uint8_t, headers_bytes> head{};
  if (std::fread(head.data(), 1, head.size(), file) != head.size()) return std::nullopt;
  const auto file_header = parse_file_header(std::span(head).first<file_header_bytes>());
  if (file_header.bfType != bmp_mark) return std::nullopt;
  // bfSize, bfReserved1 and bfReserved2 are not used: bfSize is often wrong in the wild.
  const auto info = parse_info_header(std::span(head).last<info_header_bytes>());
  // biPlanes, the resolution and the palette counts do not change 24-bit rows.
  if (info.biSize < min_info_header_bytes) return std::nullopt;

  const auto count = pixel_bytes_to_read(info);
  if (!count) return std::nullopt;
  // Checked before allocating, so that a damaged header cannot ask for more than the file has.
  const auto file_size = stream_size(file);
  if (!file_size || !file_holds(*file_size, file_header.bfOffBits, *count)) return std::nullopt;

  // The seek also skips any header bytes beyond the first 40 and any colour table.
  if (*count > 0 && !seek_to(file, file_header.bfOffBits)) return std::nullopt;
  auto block = PixelBlock::allocate(static_cast<std::size_t>(*count));
  if (!block) return std::nullopt;
  if (std::fread(block->data(), 1, block->size(), file) != block->size()) return std::nullopt;

  header = info;
  return block;
}

std::optional<PixelBlock> load_bmp(const NativeChar* path, BITMAPINFOHEADER& header) {
  const FilePtr file(open_native(path, OpenMode::read_binary));
  if (!file) {
    const int error = errno;
    std::printf("Error# %d: %s reading the BMP in: \"%s\"\n", error, std::strerror(error),
                to_8bit(path).c_str());
    return std::nullopt;
  }
  return read_bmp(file.get(), header);
}

}  // namespace bmp2epd
