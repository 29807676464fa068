// Reads back a C source file that bmp2epd wrote: its four size macros and both planes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "planes/plane_layout.h"
#include "platform/platform.h"
#include "platform/status.h"

namespace bmp2epd {

struct SourcePlanes {
  std::int32_t width = 0;           // WIDTH_PIXELS
  std::int32_t height = 0;          // HEIGHT_PIXELS
  std::int32_t grey_row_bytes = 0;  // WIDTH_GREY_BYTES
  std::int32_t red_row_bytes = 0;   // WIDTH_RED_BYTES
  std::vector<std::uint8_t> grey;   // Grey_2BPP, rows top first
  std::vector<std::uint8_t> red;    // Red_1BPP, rows top first
};

// One pixel of the planes: its grey level (0 white, 1 mid grey, 3 dark) and its red bit.
struct PlanePixel {
  unsigned level;
  bool red;
};

// Pixel (x, y) of the planes, row 0 at the top.
inline PlanePixel pixel_of(const SourcePlanes& planes, std::int64_t x, std::int64_t y) {
  const auto row = static_cast<std::size_t>(y);
  const std::uint8_t grey = planes.grey[row * static_cast<std::size_t>(planes.grey_row_bytes) +
                                        static_cast<std::size_t>(grey_byte_of(x))];
  const std::uint8_t red = planes.red[row * static_cast<std::size_t>(planes.red_row_bytes) +
                                      static_cast<std::size_t>(red_byte_of(x))];
  return {grey >> grey_shift_of(x) & 3U, (red >> red_shift_of(x) & 1U) != 0};
}

// Why a text is not such a source, or could not be read.
struct SourceFault {
  enum class Reason {
    not_such_a_source,  // line and message say what is wrong
    cannot_open,        // error_number says why
    read_failed,        // error_number says why
  };
  Reason reason = Reason::not_such_a_source;
  std::int64_t line = 1;  // where it was found, counted from 1
  std::string message;    // what is wrong; pieces of the file in it are short and escaped
  int error_number = 0;
};

// Reads the text as a C compiler reads it (comments and blanks between tokens, numbers as C
// integer constants, LF or CR LF line ends) with each array row on a line of its own, as bmp2epd
// writes it: each row must hold the macros' bytes a row, and the rows must be the picture's
// height. Every byte is looked at as it comes; the first that cannot belong stops the reading,
// and so does a line longer than its place can need.
Result<SourcePlanes, SourceFault> read_c_source(std::string_view text);

// The same, reading the stream piece by piece: only a piece of the text and the planes are held.
Result<SourcePlanes, SourceFault> read_c_source(std::FILE* file);

// The same, from the file of that native name, read to its end, which also serves pipes and
// refuses folders.
Result<SourcePlanes, SourceFault> read_c_source_file(const NativeChar* path);

}  // namespace bmp2epd
