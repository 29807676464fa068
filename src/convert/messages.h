// Every line that bmp2epd prints, in one place: its console text is part of its interface.
#pragma once

#include <cstdio>
#include <string_view>

#include "bmp/bmp_headers.h"
#include "platform/platform.h"

namespace bmp2epd::convert {

// What a failed file operation was doing, for the errno line.
enum class Doing { reading_the_bmp, opening_the_output, writing_the_output };

class Console {
 public:
  explicit Console(std::FILE* out) : out_(out) {}

  // The four usage lines with the program name as it was invoked.
  void usage(NativeStringView program_name) const;
  void reading_input(NativeStringView input_path) const;
  void header_values(const BITMAPINFOHEADER& header) const;
  void other_depth(const BITMAPINFOHEADER& header) const;
  void failed_load() const;
  void output_is_input(NativeStringView output_path) const;
  void opened_output(NativeStringView output_path) const;
  // "Error# <errno>: <system's text> <doing>: "<path>""
  void errno_line(int error_number, Doing doing, NativeStringView path) const;
  void complete() const;

 private:
  std::FILE* out_;
};

}  // namespace bmp2epd::convert
