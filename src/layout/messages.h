// Every line that bmp2epd-layout prints, in one place.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "layout/library_layout.h"
#include "layout/unit_writer.h"
#include "platform/platform.h"

namespace bmp2epd::layout {

// The decoder's code, as GCC 5.4 (avr-gcc) and 12 (arm-none-eabi-gcc) compile it with -Os, for the
// line that names it; a test that compiles it for both keeps them true.
inline constexpr int decoder_code_bytes_atmega2560 = 998;
inline constexpr int decoder_code_bytes_cortex_m3 = 1256;

// What a failed file operation was doing, for the errno line.
enum class Doing {
  opening_the_layout,
  writing_the_layout,
  opening_the_unit,
  writing_the_unit,
  writing_the_header
};

class Console {
 public:
  explicit Console(std::FILE* out) : out_(out) {}

  // The usage lines with the program name as it was invoked.
  void usage(NativeStringView program_name) const;
  // A line of its own: the help, the version, what is wrong with the command line.
  void text(const std::string& text) const;
  void refused(const std::string& why) const;
  // unit: OUT is a unit (with --header), not a layout file.
  void layout_is_source(NativeStringView layout_path, bool unit) const;
  void header_is_source(NativeStringView header_path) const;
  void header_is_unit(NativeStringView header_path) const;
  void wrong_size(const LibraryLayout& layout, const PanelSize& panel) const;
  // written: the header's text changed and it was replaced; else it was kept as it was.
  void wrote_header(NativeStringView header_path, bool written) const;
  // The layout file or the unit, and the bytes of each of its arrays; written: it was replaced,
  // else its text was the same and it was kept.
  void wrote_layout(NativeStringView layout_path, const LibraryLayout& layout,
                    const LayoutOptions& options, const UnitBytes& bytes, bool written) const;
  // Where the decoder of compressed rows is, which the firmware compiles once; decoder is empty
  // where it is not found beside this program.
  void decoder_is(NativeStringView decoder) const;
  // "Error# <errno>: <system's text> <doing>: "<path>""
  void errno_line(int error_number, Doing doing, NativeStringView path) const;
  void out_of_memory() const;

  std::FILE* stream() const { return out_; }

 private:
  std::FILE* out_;
};

}  // namespace bmp2epd::layout
