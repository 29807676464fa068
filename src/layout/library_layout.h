// The picture in a display library's layout: the planes of bmp2epd's file turned, mapped onto
// the library's bits and padded, a row at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "c_source/reader.h"
#include "layout/layout_options.h"

namespace bmp2epd {

// One array of the layout.
struct LayoutArray {
  std::string_view suffix;           // the array is <name>_<suffix>
  std::string_view reader;           // its row reader is <name>_read_<reader>_row
  std::string_view row_bytes_macro;  // <NAME>_<row_bytes_macro> is the bytes of its row
  int bits_a_pixel;                  // 1 or 2
  ArrayHolds holds;                  // what a pixel's value in it says
  std::int64_t row_bytes = 0;        // padded
};

class LibraryLayout {
 public:
  LibraryLayout(const SourcePlanes& planes, const LayoutOptions& options);

  // After turning.
  std::int64_t width() const { return width_; }
  std::int64_t height() const { return height_; }
  // Bytes a row of the first array, padded: every array's but the planes' red one.
  std::int64_t row_bytes() const { return arrays_.front().row_bytes; }
  const std::vector<LayoutArray>& arrays() const { return arrays_; }

  // Fills row y (from the top) of array a: its row_bytes, the leftmost pixel in the most
  // significant bits, the padding and a last byte's unused bits paper.
  void make_row(std::size_t a, std::int64_t y, std::span<std::uint8_t> row) const;

  // A byte of array a that holds paper in every pixel.
  std::uint8_t paper_byte(std::size_t a) const;

 private:
  // Pixel (x, y) of the turned picture.
  PlanePixel pixel_at(std::int64_t x, std::int64_t y) const;
  // A pixel's value in array a at (x, y) of the turned picture.
  unsigned value_of(std::size_t a, PlanePixel pixel, std::int64_t x, std::int64_t y) const;
  unsigned paper(std::size_t a) const;
  void make_row_unturned(std::size_t a, std::int64_t y, std::span<std::uint8_t> row) const;

  const SourcePlanes& planes_;
  LayoutOptions options_;
  std::int64_t width_;
  std::int64_t height_;
  std::vector<LayoutArray> arrays_;
  // For the rows of an unturned picture, four pixels at a time: each group's value, for each
  // array and each parity of the group's first x + y.
  std::vector<std::uint8_t> four_pixels_;
};

}  // namespace bmp2epd
