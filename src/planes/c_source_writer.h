// Turns a loaded 24-bit picture into the C source of its two panel planes: Grey_2BPP, 2 bits a
// pixel, and Red_1BPP, 1 bit a pixel, both rows top to bottom, each row starting a new byte,
// the leftmost pixel in the most significant bits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "bmp/bmp_headers.h"
#include "cli/platform.h"

namespace bmp2epd {

// Writes the whole file to an open text stream: a comment naming the input, the four size
// macros, then both arrays. Returns 0, or the errno of the first write that failed, after
// which nothing more is written. A header that rgb24_geometry refuses, or a block shorter than
// its rows, gives EINVAL and no output. The stream is neither flushed nor closed here.
int write_c_source(std::FILE* out, NativeStringView input_path, const BITMAPINFOHEADER& header,
                   std::span<const std::uint8_t> pixels);

}  // namespace bmp2epd
