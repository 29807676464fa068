// Reads a BMP file's headers and, for an uncompressed 24-bit picture, its pixel rows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <utility>
#include <variant>

#include "bmp/bmp_headers.h"
#include "platform/platform.h"

namespace bmp2epd {

// The stored rows of a picture, from bfOffBits on, in one heap block.
class PixelBlock {
 public:
  // Nothing when the memory cannot be had.
  static std::optional<PixelBlock> allocate(std::size_t size);

  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  operator std::span<const std::uint8_t>() const { return {bytes_.get(), size_}; }

 private:
  PixelBlock(LargeBuffer bytes, std::size_t size) : bytes_(std::move(bytes)), size_(size) {}
  LargeBuffer bytes_;
  std::size_t size_;
};

// An uncompressed 24-bit picture whose file holds every row: pixels has geometry.pixel_bytes
// bytes, rows as the file stores them.
struct Rgb24Picture {
  BITMAPINFOHEADER header;
  Rgb24Geometry geometry;
  PixelBlock pixels;
};

// A readable file of another depth. Its pixels are not read: only its header is of use.
struct OtherDepth {
  BITMAPINFOHEADER header;
};

struct LoadFailure {
  enum class Reason {
    cannot_open,    // error_number says why
    unreadable,     // not a BMP, cut short, or a header that describes no picture to convert
    out_of_memory,  // for the pixel rows
  };
  Reason reason;
  int error_number = 0;
};

using LoadResult = std::variant<Rgb24Picture, OtherDepth, LoadFailure>;

// Whether the caller can convert a 24-bit picture of this size; asked before its rows are read,
// so that a picture too large to use costs no memory.
using SizeCheck = bool (*)(std::int64_t width, std::int64_t height);

// Opens the file by its native name, reads it with read_bmp and closes it again.
LoadResult load_bmp(const NativeChar* path, SizeCheck usable_size);

// Reads a BMP from a binary stream. A 24-bit picture is accepted uncompressed (BI_RGB, or
// BI_BITFIELDS with the plain masks), with its pixel data after the headers, when the file
// holds all of its rows; only the rows are read, whatever biSizeImage says. Another depth is
// named when the file holds biSizeImage bytes from bfOffBits, and none of it is read.
LoadResult read_bmp(std::FILE* file, SizeCheck usable_size);

}  // namespace bmp2epd
