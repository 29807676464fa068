// Reads a BMP file's headers and, for an uncompressed 24-bit picture, yields its pixel rows top
// row first, a band at a time, so that no more than a band of them is ever in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <variant>

#include "bmp/bmp_headers.h"
#include "platform/platform.h"

namespace bmp2epd {

// Why a file is not a picture that can be read, or stopped being one while it was read.
enum class LoadReason {
  cannot_open,            // error_number says why
  not_a_bmp,              // no "BM" mark, or shorter than its two headers
  os2_header,             // an info header of fewer than 40 bytes lays its fields out otherwise
  no_file_size,           // the stream's size cannot be known
  other_depth_cut_short,  // another depth, with less than biSizeImage bytes of pixel data
  compressed,             // RLE, JPEG, PNG or an unknown compression
  no_pixels,              // a width or a height of 0 or less, or a height of INT32_MIN
  too_large_for_host,     // more row bytes than one block of memory can hold here
  pixels_inside_headers,  // bfOffBits before the end of the headers (and a 40-byte header's masks)
  masks_have_no_place,    // BI_BITFIELDS in an info header of 41 to 51 bytes
  masks_not_plain,        // BI_BITFIELDS whose masks would take the pixels apart
  rows_cut_short,         // the file ends before its last row, when loaded or while read
  read_failed,            // reading the rows failed; error_number says why
};

using LoadFailure = Failure<LoadReason>;

// The rows of a band: whole rows, or, where one row alone exceeds a band, a piece of one row.
// Each row's piece starts at the same pixel and has the same length.
struct PixelBand {
  std::size_t first_row = 0;  // counted from the picture's top
  std::size_t rows = 0;
  std::size_t first_pixel = 0;  // where each row's piece starts: a multiple of piece_alignment
  std::size_t pixels = 0;       // how many pixels of each row are here
  bool ends_rows = false;       // whether the pieces reach the rows' last pixel
  const std::uint8_t* top = nullptr;  // the first row's first pixel: blue, green, red bytes
  std::ptrdiff_t step = 0;            // from one row to the next one down

  const std::uint8_t* row(std::size_t i) const {
    return top + static_cast<std::ptrdiff_t>(i) * step;
  }
};

// Pieces of a row start on a pixel that fills whole bytes of any bit plane.
inline constexpr std::size_t piece_alignment = 32;

// Where a picture's rows lie in its file, read a band at a time into the caller's buffer.
class PixelRows {
 public:
  PixelRows(FilePtr file, std::uint64_t offset, const Rgb24Geometry& geometry);

  std::size_t band_count() const { return band_count_; }
  // The buffer that read_band needs, whichever band it reads.
  std::size_t band_bytes() const;
  // The most pixels of a row that a band holds: the width, or a piece's where rows are read in
  // pieces.
  std::size_t band_pixels() const { return piece_pixels_; }
  // Reads band index (0 to band_count() − 1, from the top) into buffer, which must hold
  // band_bytes(). Fails with rows_cut_short when the file no longer holds the rows (it shrank
  // after loading), or read_failed.
  Result<PixelBand, LoadFailure> read_band(std::size_t index, std::span<std::uint8_t> buffer) const;

 private:
  FilePtr file_;
  std::uint64_t offset_;  // bfOffBits
  Rgb24Geometry geometry_;
  std::size_t rows_a_band_;   // whole rows a band, or 1 where rows are read in pieces
  std::size_t piece_pixels_;  // pixels a band of each row: the width where rows are whole
  std::size_t pieces_a_row_;
  std::size_t band_count_;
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

using LoadedBmp = std::variant<Rgb24Picture, OtherDepth>;

// What the first bytes of a file and its size say of it, before any pixel is read.
struct Rgb24Layout {
  BITMAPINFOHEADER header;
  Rgb24Geometry geometry;
  std::uint64_t pixel_offset = 0;  // bfOffBits
};
using BmpInspection = std::variant<Rgb24Layout, OtherDepth>;

// The bytes of a file's start that inspect_bmp reads: both headers and the masks that may
// follow a 40-byte info header.
inline constexpr std::size_t inspected_bytes = masks_offset + masks_bytes;

// Inspects a file of file_size bytes from its first bytes (up to inspected_bytes of them). A
// 24-bit picture is accepted uncompressed (BI_RGB, or BI_BITFIELDS with the plain masks), with
// its pixel data after the headers, when the file holds all of its rows; biSizeImage does not
// matter to it. Another depth is named when the file holds biSizeImage bytes from bfOffBits.
Result<BmpInspection, LoadFailure> inspect_bmp(std::span<const std::uint8_t> first_bytes,
                                               std::uint64_t file_size);

// Opens the file by its native name and reads it with read_bmp.
Result<LoadedBmp, LoadFailure> load_bmp(const NativeChar* path);

// Reads a BMP from a binary stream, which an accepted picture keeps for its rows.
Result<LoadedBmp, LoadFailure> read_bmp(FilePtr file);

}  // namespace bmp2epd
