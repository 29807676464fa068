// Reads a BMP file's headers and its pixel data into memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <utility>

#include "bmp/bmp_headers.h"
#include "cli/platform.h"

namespace bmp2epd {

// The pixel data exactly as the file stores it, from bfOffBits on, in one heap block.
class PixelBlock {
 public:
  // Nothing when the memory cannot be had.
  static std::optional<PixelBlock> allocate(std::size_t size);

  std::uint8_t* data() { return bytes_.get(); }
  std::size_t size() const { return size_; }
  operator std::span<const std::uint8_t>() const { return {bytes_.get(), size_}; }

 private:
  PixelBlock(LargeBuffer bytes, std::size_t size) : bytes_(std::move(bytes)), size_(size) {}
  LargeBuffer bytes_;
  std::size_t size_;
};

// Opens the file, reads it with read_bmp and closes it again. When the file cannot be opened,
// prints "Error# <errno>: <text> reading the BMP in: "<path>"" on standard output.
std::optional<PixelBlock> load_bmp(const NativeChar* path, BITMAPINFOHEADER& header);

// Reads a BMP from a binary stream. On success fills the caller's header and returns the block
// of biSizeImage bytes; on failure returns nothing and leaves the header as it was. A 24-bit
// picture is only accepted uncompressed and when the file holds all of its rows, which are read
// even where biSizeImage is smaller (0 is common). Pictures of other depths are read as they
// stand, so that the caller can name their depth.
std::optional<PixelBlock> read_bmp(std::FILE* file, BITMAPINFOHEADER& header);

}  // namespace bmp2epd
