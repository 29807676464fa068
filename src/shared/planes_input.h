// What bmp2epd-preview and bmp2epd-layout share: reading the planes of bmp2epd's file, and the
// console lines that say how it went.
#pragma once

#include <cstdio>
#include <optional>

#include "c_source/reader.h"
#include "platform/platform.h"

namespace bmp2epd {

// "Reading C source: <path>"
void print_reading_source(std::FILE* out, NativeStringView source_path);

// Why the file gave no planes: "Error in "<path>" at line <line>: <message>" for a fault of its
// text, the errno line where it could not be opened or read.
void print_source_failure(std::FILE* out, NativeStringView source_path, const SourceFault& fault);

// The planes of bmp2epd's file, read after the line that says so; nothing, after the line that
// says why, where it gives none.
std::optional<SourcePlanes> read_planes_saying_why(std::FILE* out, const NativeChar* source_path);

}  // namespace bmp2epd
