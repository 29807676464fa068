// Reads back a C source file that bmp2epd wrote: its four size macros and both planes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bmp2epd {

struct SourcePlanes {
  std::int32_t width = 0;           // WIDTH_PIXELS
  std::int32_t height = 0;          // HEIGHT_PIXELS
  std::int32_t grey_row_bytes = 0;  // WIDTH_GREY_BYTES
  std::int32_t red_row_bytes = 0;   // WIDTH_RED_BYTES
  std::vector<std::uint8_t> grey;   // Grey_2BPP, rows top first
  std::vector<std::uint8_t> red;    // Red_1BPP, rows top first
};

struct SourceError {
  std::int64_t line;    // where it was found, counted from 1
  std::string message;  // what is wrong; pieces of the file in it are short and escaped
};

struct SourceReading {
  std::optional<SourcePlanes> planes;  // set on success
  SourceError error;                   // otherwise
  int read_error = 0;                  // the errno of a failed read, if that was the fault
};

// Takes the text with LF or CR LF line ends. Each array row stands on a line of its own, as
// bmp2epd writes it, and must hold the macros' bytes a row; the rows must be the picture's
// height. Numbers are C integer constants. A line longer than its place can need is refused
// as soon as it is seen.
SourceReading read_c_source(std::string_view text);

// The same, reading the stream piece by piece: only the current line and the planes are held.
SourceReading read_c_source(std::FILE* file);

}  // namespace bmp2epd
