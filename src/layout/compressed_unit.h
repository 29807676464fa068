// A unit whose rows are compressed: each array's data and its description in flash, the readers
// that are one call into bmp2epd_unpack.c each, and why an array is kept as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "c_source/text_output.h"
#include "layout/layout_options.h"
#include "layout/library_layout.h"
#include "planes/instruction_set.h"

namespace bmp2epd::unit {

// The compressed rows of each array; none where an array is kept as it is.
using PackedArrays = std::vector<std::optional<std::vector<std::uint8_t>>>;

std::string packed_symbol(const LayoutOptions& options, const UnitOptions& unit,
                          const LayoutArray& array);

// The description of a compressed array that its readers pass to the decoder.
std::string description_symbol(const LayoutOptions& options, const UnitOptions& unit,
                               const LayoutArray& array);

// The compressed rows and their description: on AVR assembled in one piece, since a C array
// there holds less than 32 KiB, and the description in the first 64 KiB of flash with the
// data's address of 24 bits, which C cannot write; elsewhere a C array and a struct.
void append_packed_array(TextOutput& text, const LibraryLayout& layout, std::size_t a,
                         const LayoutOptions& options, const UnitOptions& unit,
                         std::span<const std::uint8_t> data, InstructionSet set);

bool any_packed(const PackedArrays& packed);

std::string packed_row_readers(const LibraryLayout& layout, const LayoutOptions& options,
                               const UnitOptions& unit, const PackedArrays& packed);

// Why an array of a unit with compressed rows is kept as it is.
std::string why_kept(const LibraryLayout& layout, const LayoutArray& array);

// The rows of each array compressed, where they compress: the others are kept as they are.
PackedArrays packed_arrays(const LibraryLayout& layout, const UnitOptions& unit);

// The unit's include of the decoder, and a stop where it reads another version of the data.
std::string unpack_include_text(const LayoutOptions& options);

}  // namespace bmp2epd::unit
