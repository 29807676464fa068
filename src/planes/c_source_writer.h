// Turns a loaded 24-bit picture into the C source of its two panel planes: Grey_2BPP, 2 bits a
// pixel, and Red_1BPP, 1 bit a pixel, laid out as plane_layout.h says.
#pragma once

#include <cstdio>

#include "bmp/bmp_loader.h"
#include "platform/platform.h"

namespace bmp2epd {

// Writes the whole file to an open text stream: a comment naming the input, the four size
// macros, then both arrays. The picture's size must pass planes_fit_c_arrays. Returns 0, or
// ENOMEM before anything is written, or the errno of the first write that failed, after which
// nothing more is written. The stream is neither flushed nor closed here.
int write_c_source(std::FILE* out, NativeStringView input_path, const Rgb24Picture& picture);

}  // namespace bmp2epd
