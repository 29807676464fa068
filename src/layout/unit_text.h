// The names and the pieces of text that a firmware unit's parts share: the raw unit, the
// compressed unit and the AVR's placement of arrays (unit_writer.h writes the whole).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "c_source/text_output.h"
#include "layout/layout_options.h"
#include "layout/library_layout.h"
#include "planes/instruction_set.h"

namespace bmp2epd::unit {

std::string array_name(const LayoutOptions& options, const LayoutArray& array);

std::int64_t array_bytes(const LibraryLayout& layout, const LayoutArray& array);

std::string row_reader_name(const LayoutOptions& options, const LayoutArray& array);

std::string row_reader(const LayoutOptions& options, const LayoutArray& array);

// The reader of a compressed unit that keeps its place in the caller's cursor.
std::string reentrant_row_reader(const LayoutOptions& options, const LayoutArray& array);

std::string row_bytes_macro(const LayoutOptions& options, const LayoutArray& array);

std::string paper_text(std::uint8_t byte);

// The text with each "@KEY@" replaced by its value.
std::string filled(std::string text,
                   std::initializer_list<std::pair<std::string, std::string>> values);

// Rows [first, end) of array a as one C array of that name, placed where says (PROGMEM, or low
// in flash); own where the unit keeps it to itself (static), else the header declares it.
void append_array(TextOutput& text, const LibraryLayout& layout, const std::string& name,
                  std::string_view where, bool own, std::size_t a, std::int64_t first,
                  std::int64_t end, std::span<std::uint8_t> row, InstructionSet set);

}  // namespace bmp2epd::unit
