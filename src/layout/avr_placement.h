// Where a unit's arrays go on AVR: an array larger than an AVR array can be is split into arrays
// of whole rows behind the same functions, a layout's arrays go low in flash for the display
// libraries' near reads, and the unit reads them with near or far addresses as the chip needs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "c_source/text_output.h"
#include "layout/layout_options.h"
#include "layout/library_layout.h"
#include "planes/instruction_set.h"

namespace bmp2epd::unit {

// The parts of an array on AVR: rows [first, end) each.
struct ArrayPart {
  std::int64_t first;
  std::int64_t end;
};

bool split_on_avr(const LibraryLayout& layout, const LayoutArray& array);

// No part can hold a row that is longer than an AVR array.
bool rows_fit_avr(const LayoutArray& array);

// Whole rows, as many a part as an AVR array holds.
std::vector<ArrayPart> avr_parts(const LibraryLayout& layout, const LayoutArray& array);

std::string part_name(const LibraryLayout& layout, const LayoutOptions& options,
                      const LayoutArray& array, std::size_t part);

// Where an array that is whole on AVR goes in flash: a layout's, which the display libraries read
// with near reads, as low as the linker puts anything; the planes' anywhere.
std::string placement_of_whole_array(const LayoutOptions& options, const std::string& name);

// The address in flash of byte i of row y of an array, through its parts.
std::string avr_byte_address(const LibraryLayout& layout, const LayoutOptions& options,
                             const LayoutArray& array);

// The macros that put a layout's arrays low in flash, for the unit's head.
std::string_view low_flash_text();
// The AVR's address type and its reads, near or far, at the start of the unit's functions.
std::string_view avr_reading_text();
// A split array: its parts on AVR, the whole array elsewhere; or an #error where a row of it is
// longer than an AVR array.
void append_split_array(TextOutput& text, const LibraryLayout& layout, const LayoutOptions& options,
                        std::size_t a, std::span<std::uint8_t> row, InstructionSet set);

}  // namespace bmp2epd::unit
