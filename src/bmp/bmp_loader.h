// Reads a BMP file's headers and, for an uncompressed 24-bit picture, its pixel rows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <utility>
#include <variant>

#include "bmp/bmp_headers.h"
#include "platform/platform.h"

namespace bmp2epd {

// Where a picture's rows lie in its file, read a band at a time when they are needed, so
// that no more than a band of them is ever in memory.
class PixelRows {
 public:
  // The stream stays open while the rows are read; owner, where given, closes it.
  PixelRows(std::FILE* file, FilePtr owner, std::uint64_t offset, std::size_t stride)
      : owner_(std::move(owner)), file_(file), offset_(offset), stride_(stride) {}

  // Reads count rows, from stored row first on in the file's order, into out. False when the
  // file no longer holds them (it shrank after loading) or reading fails; errno then says
  // why, or is 0 when the file ended early.
  bool read(std::size_t first, std::size_t count, std::uint8_t* out) const;

 private:
  FilePtr owner_;
  std::FILE* file_;
  std::uint64_t offset_;  // bfOffBits
  std::size_t stride_;
};

// An uncompressed 24-bit picture whose file held every row when it was loaded.
struct Rgb24Picture {
  BITMAPINFOHEADER header;
  Rgb24Geometry geometry;
  PixelRows rows;
};

// A readable file of another depth. Its pixels are not read: only its header is of use.
struct OtherDepth {
  BITMAPINFOHEADER header;
};

struct LoadFailure {
  enum class Reason {
    cannot_open,    // error_number says why
    unreadable,     // not a BMP, cut short, or a header that describes no picture to convert
  };
  Reason reason;
  int error_number = 0;
};

using LoadResult = std::variant<Rgb24Picture, OtherDepth, LoadFailure>;

// Whether the caller can convert a 24-bit picture of this size; asked before its rows are read,
// so that a picture too large to use costs no memory.
using SizeCheck = bool (*)(std::int64_t width, std::int64_t height);

// Opens the file by its native name and reads it with read_bmp; an accepted picture keeps the
// file open for its rows.
LoadResult load_bmp(const NativeChar* path, SizeCheck usable_size);

// Reads a BMP from a binary stream. A 24-bit picture is accepted uncompressed (BI_RGB, or
// BI_BITFIELDS with the plain masks), with its pixel data after the headers, when the file
// holds all of its rows; only the rows are read, later and a band at a time, whatever
// biSizeImage says. Another depth is named when the file holds biSizeImage bytes from
// bfOffBits, and none of it is read. An accepted picture reads its rows from the stream, which
// must stay open while it is used.
LoadResult read_bmp(std::FILE* file, SizeCheck usable_size);

}  // namespace bmp2epd
