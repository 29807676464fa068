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
  std::string_view suffix;  // "black", "red" or "grey": the array is <name>_<suffix>
  int bits_a_pixel;         // 1 or 2
};

class LibraryLayout {
 public:
  LibraryLayout(const SourcePlanes& planes, const LayoutOptions& options);

  // After turning.
  std::int64_t width() const { return width_; }
  std::int64_t height() const { return height_; }
  // Bytes a row of each array, padded.
  std::int64_t row_bytes() const { return row_bytes_; }
  const std::vector<LayoutArray>& arrays() const { return arrays_; }

  // Fills row y (from the top) of array a: row_bytes() bytes, the leftmost pixel in the most
  // significant bits, the padding and a last byte's unused bits paper.
  void make_row(std::size_t a, std::int64_t y, std::span<std::uint8_t> row) const;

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
  std::int64_t row_bytes_;
  std::vector<LayoutArray> arrays_;
  // For the rows of an unturned picture, four pixels at a time: by array, by the parity of the
  // first pixel's x + y, by the grey byte and the four red bits.
  std::vector<std::uint8_t> four_pixels_;
};

}  // namespace bmp2epd
