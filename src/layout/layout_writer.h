// The C source of a picture in a display library's layout: a comment with the calls that draw
// it, PROGMEM where the target has none, its size macros and its arrays, one row a line.
#pragma once

#include <cstdio>

#include "layout/library_layout.h"
#include "planes/instruction_set.h"
#include "platform/platform.h"

namespace bmp2epd {

// Writes the whole file to an open text stream, which it neither flushes nor closes; fails with
// ENOMEM before the first byte where the memory for its text cannot be had, else with the first
// failed write's errno.
Status<SystemError> write_layout(std::FILE* out, const LibraryLayout& layout,
                                 const LayoutOptions& options, NativeStringView planes_path,
                                 InstructionSet set);

// The largest array that an AVR compiler takes.
inline constexpr std::int64_t avr_array_limit = 32767;

}  // namespace bmp2epd
