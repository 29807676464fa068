// Turns a loaded 24-bit picture into the C source of its two panel planes: Grey_2BPP, 2 bits a
// pixel, and Red_1BPP, 1 bit a pixel, laid out as plane_layout.h says.
#pragma once

#include <cstdio>

#include "bmp/bmp_loader.h"
#include "platform/platform.h"

namespace bmp2epd {

struct WriteResult {
  enum class Failure { none, input, output };
  Failure failure = Failure::none;
  // For the input: the errno of the failed read, or 0 when the file ended early (it shrank
  // since it was loaded). For the output: ENOMEM, or the errno of the first failed write.
  int error_number = 0;
};

// Writes the whole file to an open text stream: a comment naming the input, the four size
// macros, then both arrays, reading the picture's rows a band at a time. The picture's size
// must pass planes_fit_c_arrays. All memory is had before the first byte is written; after a
// failure nothing more is written. The stream is neither flushed nor closed here.
WriteResult write_c_source(std::FILE* out, NativeStringView input_path,
                           const Rgb24Picture& picture);

}  // namespace bmp2epd
