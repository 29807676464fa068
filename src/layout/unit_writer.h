// A firmware unit and its header: the unit defines the arrays and the functions that read them
// right on every target, the header declares them for C and C++. On AVR an array larger than an
// AVR array can be is split into arrays of whole rows behind the same functions.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "layout/layout_options.h"
#include "layout/library_layout.h"
#include "planes/instruction_set.h"
#include "platform/platform.h"

namespace bmp2epd {

// The header's whole text: it holds no path, so that the same picture gives the same text
// wherever it is built.
std::string unit_header_text(const LibraryLayout& layout, const LayoutOptions& options,
                             const UnitOptions& unit);

// The bytes of the unit's arrays, and of the rows they hold: fewer where they are compressed.
// What an array of a unit takes in flash: its rows, or their compressed data.
struct ArrayBytes {
  std::string name;
  std::int64_t flash = 0;  // the array's bytes
  std::int64_t rows = 0;   // its rows' bytes, as they are
  std::int64_t index = 0;  // of flash, where compressed: the index and table before the records
  bool compressed = false;
  std::string kept_why;  // where compressing was asked for and the rows are kept as they are
};
using UnitBytes = std::vector<ArrayBytes>;

// Writes the whole unit to an open text stream, which it neither flushes nor closes. The unit
// includes the header by header_name. Fails with ENOMEM before the first byte when there is no
// memory for the text (or, with unit.compress, for the rows), else with the errno of the first
// failed write.
Result<UnitBytes, SystemError> write_unit(std::FILE* out, const LibraryLayout& layout,
                                          const LayoutOptions& options, const UnitOptions& unit,
                                          NativeStringView planes_path,
                                          const std::string& header_name, InstructionSet set);

// Why a name cannot stand between the quotes of an #include, or empty where it can.
std::string include_name_fault(std::string_view name);

}  // namespace bmp2epd
