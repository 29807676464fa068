#include "layout/avr_placement.h"

#include <algorithm>

#include "layout/layout_writer.h"
#include "layout/unit_text.h"

namespace bmp2epd::unit {

namespace {

// The display libraries read a layout's arrays with near reads, which on AVR reach only the
// first 64 KiB of flash: the linker puts sections named .progmem.gcc* first, below all else.
// Each array has a section of its own, so that a firmware linked with --gc-sections keeps only
// the arrays that it reads.
constexpr const char* low_flash = R"(#if defined(__AVR__)
#define BMP2EPD_LOW_FLASH(name) __attribute__((section(".progmem.gcc_bmp2epd_layouts." #name)))
#else
#define BMP2EPD_LOW_FLASH(name) PROGMEM
#endif
)";

constexpr const char* avr_reading = R"(#if defined(__AVR__)

#if FLASHEND > 0xFFFF
/* Far addresses: the arrays may lie beyond the first 64 KiB of flash. */
typedef uint_farptr_t @NAME@_address;
#define BMP2EPD_@UPPER@_ADDRESS(array) pgm_get_far_address(array)
#define BMP2EPD_@UPPER@_READ(address) pgm_read_byte_far(address)
#define BMP2EPD_@UPPER@_COPY(row, address, size) memcpy_PF((row), (address), (size))
#else
typedef uint16_t @NAME@_address;
#define BMP2EPD_@UPPER@_ADDRESS(array) ((uint16_t)(array))
#define BMP2EPD_@UPPER@_READ(address) pgm_read_byte(address)
#define BMP2EPD_@UPPER@_COPY(row, address, size) memcpy_P((row), (const void *)(address), (size))
#endif

)";

}  // namespace

bool split_on_avr(const LibraryLayout& layout, const LayoutArray& array) {
  return array_bytes(layout, array) > avr_array_limit;
}

// No part can hold a row that is longer than an AVR array.
bool rows_fit_avr(const LayoutArray& array) { return array.row_bytes <= avr_array_limit; }

// Whole rows, as many a part as an AVR array holds.
std::vector<ArrayPart> avr_parts(const LibraryLayout& layout, const LayoutArray& array) {
  if (!split_on_avr(layout, array)) return {{0, layout.height()}};
  const std::int64_t rows_a_part = avr_array_limit / array.row_bytes;
  std::vector<ArrayPart> parts;
  for (std::int64_t first = 0; first < layout.height(); first += rows_a_part) {
    parts.push_back({first, std::min(first + rows_a_part, layout.height())});
  }
  return parts;
}

std::string part_name(const LibraryLayout& layout, const LayoutOptions& options,
                      const LayoutArray& array, std::size_t part) {
  if (!split_on_avr(layout, array)) return array_name(options, array);
  return array_name(options, array) + "_" + std::to_string(part);
}

// Where an array that is whole on AVR goes in flash: a layout's, which the display libraries read
// with near reads, as low as the linker puts anything; the planes' anywhere.
std::string placement_of_whole_array(const LayoutOptions& options, const std::string& name) {
  return options.kind != LayoutKind::planes ? "BMP2EPD_LOW_FLASH(" + name + ")" : "PROGMEM";
}

// The address in flash of byte i of row y of an array, through its parts.
std::string avr_byte_address(const LibraryLayout& layout, const LayoutOptions& options,
                             const LayoutArray& array) {
  const std::string upper = upper_case_name(options);
  std::string text = "static __inline__ __attribute__((always_inline)) " + options.name +
                     "_address\n" + options.name + "_" + std::string(array.reader) +
                     "_byte(unsigned int y, unsigned int i) {\n";
  if (!rows_fit_avr(array)) return text + "  return 0;\n}\n";  // the unit's #error stops it
  const auto parts = avr_parts(layout, array);
  for (std::size_t p = 0; p < parts.size(); ++p) {
    // Within an array the offset fits 16 bits.
    const std::string at = "BMP2EPD_" + upper + "_ADDRESS(" + part_name(layout, options, array, p) +
                           ") + (unsigned int)(y * " + std::to_string(array.row_bytes) + "u + i)";
    if (p + 1 == parts.size()) {
      text += "  return " + at + ";\n";
    } else {
      const std::string rows = std::to_string(parts[p].end - parts[p].first) + "u";
      text += "  if (y < " + rows + ") return " + at + ";\n  y -= " + rows + ";\n";
    }
  }
  return text + "}\n";
}

std::string_view low_flash_text() { return low_flash; }

std::string_view avr_reading_text() { return avr_reading; }

void append_split_array(TextOutput& text, const LibraryLayout& layout, const LayoutOptions& options,
                        std::size_t a, std::span<std::uint8_t> row, InstructionSet set) {
  const LayoutArray& array = layout.arrays()[a];
  text.append("#if defined(__AVR__)\n");
  if (rows_fit_avr(array)) {
    const auto parts = avr_parts(layout, array);
    for (std::size_t p = 0; p < parts.size(); ++p) {
      append_array(text, layout, part_name(layout, options, array, p), "PROGMEM", true, a,
                   parts[p].first, parts[p].end, row, set);
    }
  } else {
    text.append("#error \"" + options.name + ": a row of " + array_name(options, array) +
                " takes " + std::to_string(array.row_bytes) + " bytes, more than the " +
                std::to_string(avr_array_limit) +
                " that an AVR array holds: build for a 32-bit target, or make the picture "
                "narrower\"\n");
  }
  text.append("#else\n");
  append_array(text, layout, array_name(options, array), "PROGMEM", false, a, 0, layout.height(),
               row, set);
  text.append("#endif\n");
}

}  // namespace bmp2epd::unit
