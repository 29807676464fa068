#include "bmp/bmp_loader.h"

#include <algorithm>
#include <array>
#include <cerrno>

namespace bmp2epd {

namespace {

constexpr std::size_t headers_bytes = file_header_bytes + info_header_bytes;

// Below 40 bytes are the OS/2 headers, whose fields are laid out differently.
constexpr std::uint32_t min_info_header_bytes = 40;

constexpr LoadFailure unreadable{LoadFailure::Reason::unreadable};

bool file_holds(std::uint64_t file_size, std::uint64_t offset, std::uint64_t count) {
  return count == 0 || (offset <= file_size && count <= file_size - offset);
}

// The bytes to read from bfOffBits: biSizeImage, which may be 0 or too small for the rows of an
// uncompressed picture, so a 24-bit picture takes at least what its rows need.
std::uint64_t rgb24_bytes_to_read(const BITMAPINFOHEADER& info, const Rgb24Geometry& geometry) {
  return std::max<std::uint64_t>(info.biSizeImage, geometry.pixel_bytes);
}

}  // namespace

std::optional<PixelBlock> PixelBlock::allocate(std::size_t size) {
  LargeBuffer bytes = allocate_large_buffer(size);
  if (!bytes) return std::nullopt;
  return PixelBlock(std::move(bytes), size);
}

LoadResult read_bmp(std::FILE* file, SizeCheck usable_size) {
  std::array<std::uint8_t, headers_bytes> head{};
  if (std::fread(head.data(), 1, head.size(), file) != head.size()) return unreadable;
  const auto file_header = parse_file_header(std::span(head).first<file_header_bytes>());
  if (file_header.bfType != bmp_mark) return unreadable;
  // bfSize, bfReserved1 and bfReserved2 are not used: bfSize is often wrong in the wild.
  const auto info = parse_info_header(std::span(head).last<info_header_bytes>());
  // biPlanes, the resolution and the palette counts do not change 24-bit rows.
  if (info.biSize < min_info_header_bytes) return unreadable;
  const auto file_size = stream_size(file);
  if (!file_size) return unreadable;

  if (info.biBitCount != 24) {
    if (!file_holds(*file_size, file_header.bfOffBits, info.biSizeImage)) return unreadable;
    return OtherDepth{info};
  }

  const auto geometry = rgb24_geometry(info);
  if (!geometry || !usable_size(geometry->width, geometry->height)) return unreadable;
  const std::uint64_t count = rgb24_bytes_to_read(info, *geometry);
  // Checked before allocating, so that a damaged header cannot ask for more than the file has.
  if (!file_holds(*file_size, file_header.bfOffBits, count)) return unreadable;
  // The seek also skips any header bytes beyond the first 40 and any colour table.
  if (!seek_to(file, file_header.bfOffBits)) return unreadable;
  auto block = PixelBlock::allocate(static_cast<std::size_t>(count));
  if (!block) return LoadFailure{LoadFailure::Reason::out_of_memory, ENOMEM};
  if (std::fread(block->data(), 1, block->size(), file) != block->size()) return unreadable;
  return Rgb24Picture{info, *geometry, std::move(*block)};
}

LoadResult load_bmp(const NativeChar* path, SizeCheck usable_size) {
  errno = 0;
  const FilePtr file(open_native(path, OpenMode::read_binary));
  if (!file) return LoadFailure{LoadFailure::Reason::cannot_open, errno};
  return read_bmp(file.get(), usable_size);
}

}  // namespace bmp2epd
