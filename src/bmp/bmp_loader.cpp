#include "bmp/bmp_loader.h"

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

// Whether BI_BITFIELDS masks say the rows are plain 24-bit rows; an alpha mask after them
// does not matter to 24-bit pixels.
bool masks_are_plain(std::FILE* file, const BITMAPINFOHEADER& info) {
  if (!has_room_for_masks(info.biSize)) return false;
  std::array<std::uint8_t, masks_bytes> bytes{};
  if (!seek_to(file, masks_offset) ||
      std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    return false;
  }
  return parse_channel_masks(bytes) == plain_rgb24_masks;
}

}  // namespace

bool PixelRows::read(std::size_t first, std::size_t count, std::uint8_t* out) const {
  errno = 0;
  const std::size_t bytes = count * stride_;
  return seek_to(file_, offset_ + std::uint64_t{first} * stride_) &&
         std::fread(out, 1, bytes, file_) == bytes;
}

namespace {

LoadResult read_bmp_owned(std::FILE* file, FilePtr owner, SizeCheck usable_size) {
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
  // Pixel data inside the headers would convert header bytes as pixels.
  if (file_header.bfOffBits < first_pixel_offset(info)) return unreadable;
  if (info.biCompression == bi_bitfields && !masks_are_plain(file, info)) return unreadable;
  // Only the rows are read: biSizeImage is often 0 or wrong, and what lies past the rows
  // is not part of the picture. Checked before allocating, so that a damaged header cannot
  // ask for more than the file has.
  if (!file_holds(*file_size, file_header.bfOffBits, geometry->pixel_bytes)) return unreadable;
  // Reading from bfOffBits also skips any header bytes beyond the first 40 and any colour table.
  return Rgb24Picture{info, *geometry,
                      PixelRows(file, std::move(owner), file_header.bfOffBits, geometry->stride)};
}

}  // namespace

LoadResult read_bmp(std::FILE* file, SizeCheck usable_size) {
  return read_bmp_owned(file, nullptr, usable_size);
}

LoadResult load_bmp(const NativeChar* path, SizeCheck usable_size) {
  errno = 0;
  FilePtr file(open_native(path, OpenMode::read_binary));
  if (!file) return LoadFailure{LoadFailure::Reason::cannot_open, errno};
  std::FILE* stream = file.get();
  return read_bmp_owned(stream, std::move(file), usable_size);
}

}  // namespace bmp2epd
