// The C source of a picture in a display library's layout: a comment with the calls that draw
// it, PROGMEM where the target has none, its size macros and its arrays, one row a line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "c_source/text_output.h"
#include "layout/library_layout.h"
#include "planes/instruction_set.h"
#include "platform/platform.h"

namespace bmp2epd {

// Writes the whole file to an open text stream, which it neither flushes nor closes. Fails with
// ENOMEM before the first byte when there is no memory for the text, else with the errno of the
// first failed write.
Status<SystemError> write_layout(std::FILE* out, const LibraryLayout& layout,
                                 const LayoutOptions& options, NativeStringView planes_path,
                                 InstructionSet set);

// The largest array that an AVR compiler takes.
inline constexpr std::int64_t avr_array_limit = 32767;

// What the unit writer shares with the one-file writer.
std::string upper_case_name(const LayoutOptions& options);
// "<name>: W x H pixels in the <kind> layout (<what it holds>)", for the comments.
std::string layout_summary(const LibraryLayout& layout, const LayoutOptions& options);
// The calls that draw the arrays (for the planes, the reads of a pixel), for the comments: the
// width that a call takes is the picture's where the rows are as long as the call expects, else
// the padded rows' in pixels.
std::vector<std::string> drawing_calls(const LibraryLayout& layout, const LayoutOptions& options);
// The "#define" lines of the picture's size and each array's row bytes.
std::string size_macros(const LibraryLayout& layout, const LayoutOptions& options);
// The text around a row's bytes that write_rows writes: "  " before it, ",\n" after it.
inline constexpr std::size_t row_ending_length = 4;
// Appends rows [first, end) of array a, one row a line, each ending in ",".
void write_rows(TextOutput& text, const LibraryLayout& layout, std::size_t a, std::int64_t first,
                std::int64_t end, std::span<std::uint8_t> row, InstructionSet set);

}  // namespace bmp2epd
