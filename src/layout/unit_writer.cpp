#include "layout/unit_writer.h"

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "c_source/hex_text.h"
#include "c_source/text_output.h"
#include "compress/row_compression.h"
#include "layout/layout_writer.h"

namespace bmp2epd {

namespace {

// Room for the unit's text besides its rows: the head, the array heads and the functions.
constexpr std::size_t unit_text_besides_rows = 8192;

// The compressed rows of each array; none where an array is kept as it is.
using PackedArrays = std::vector<std::optional<std::vector<std::uint8_t>>>;

// The encoder holds an array's rows in memory: beyond this, far beyond any panel's, they are kept
// as they are.
constexpr std::int64_t most_bytes_compressed = std::int64_t{1} << 26;
// Bytes a line of compressed data in the unit's text.
constexpr std::size_t packed_bytes_a_line = 16;

// The parts of an array on AVR: rows [first, end) each.
struct ArrayPart {
  std::int64_t first;
  std::int64_t end;
};

std::string array_name(const LayoutOptions& options, const LayoutArray& array) {
  return options.name + "_" + std::string(array.suffix);
}

std::int64_t array_bytes(const LibraryLayout& layout, const LayoutArray& array) {
  return array.row_bytes * layout.height();
}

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

std::string declaration(const LibraryLayout& layout, const LayoutOptions& options,
                        const LayoutArray& array) {
  return "extern const unsigned char " + array_name(options, array) + "[" +
         std::to_string(array_bytes(layout, array)) + "];\n";
}

std::string row_reader_name(const LayoutOptions& options, const LayoutArray& array) {
  return options.name + "_read_" + std::string(array.reader) + "_row";
}

std::string row_reader(const LayoutOptions& options, const LayoutArray& array) {
  return "void " + row_reader_name(options, array) + "(unsigned int y, unsigned char *row)";
}

// The reader of a compressed unit that keeps its place in the caller's cursor.
std::string reentrant_row_reader(const LayoutOptions& options, const LayoutArray& array) {
  return "void " + row_reader_name(options, array) +
         "_r(struct bmp2epd_cursor *cursor, unsigned int y, unsigned char *row)";
}

std::string row_bytes_macro(const LayoutOptions& options, const LayoutArray& array) {
  return upper_case_name(options) + "_" + std::string(array.row_bytes_macro);
}

// A path in a "/* */" comment, which a "*/" in it would end.
std::string block_comment_safe_path(NativeStringView path) {
  std::string text = comment_safe_path(path);
  for (auto at = text.find("*/"); at != std::string::npos; at = text.find("*/", at)) {
    text.replace(at, 2, "*\\/");
  }
  return text;
}

// Pixel readers would decode a row for each pixel: with compressed rows there are none.
bool has_pixel_readers(const LayoutOptions& options, const UnitOptions& unit) {
  return options.kind == LayoutKind::planes && !unit.compress;
}

void append_prototypes(std::string& text, const LibraryLayout& layout, const LayoutOptions& options,
                       const UnitOptions& unit) {
  const std::string& n = options.name;
  if (has_pixel_readers(options, unit)) {
    text += "unsigned char " + n + "_grey_at(unsigned int x, unsigned int y); " +
            "/* 0 white, 1 mid grey, 3 dark */\n";
    text += "unsigned char " + n + "_red_at(unsigned int x, unsigned int y);  " +
            "/* 1 where the pixel is red */\n";
  }
  for (const auto& array : layout.arrays()) {
    text += row_reader(options, array) + "; /* " + row_bytes_macro(options, array) + " */\n";
  }
  if (!unit.compress) return;
  text +=
      "\n/* Each reader above keeps its place in the data in one cursor of the unit's, for all "
      "its\n"
      "   callers: an interrupt must not call it while the program may be inside a read of the\n"
      "   same array, or both rows come out wrong. The _r readers keep it in the caller's own\n"
      "   cursor, a bmp2epd_cursor of bmp2epd_unpack.h set to zero before its first read: callers\n"
      "   that each have their own, an interrupt among them, may read at any time. */\n"
      "struct bmp2epd_cursor;\n";
  for (const auto& array : layout.arrays()) text += reentrant_row_reader(options, array) + ";\n";
}

// The names that the unit gives the link through the header: its functions and its whole
// arrays. Compressed rows are the unit's own, under names that carry the prefix already.
std::vector<std::string> linked_names(const LibraryLayout& layout, const LayoutOptions& options,
                                      const UnitOptions& unit) {
  std::vector<std::string> names;
  if (has_pixel_readers(options, unit)) {
    names.push_back(options.name + "_grey_at");
    names.push_back(options.name + "_red_at");
  }
  for (const auto& array : layout.arrays()) {
    names.push_back(row_reader_name(options, array));
    if (unit.compress) names.push_back(row_reader_name(options, array) + "_r");
  }
  if (unit.compress) return names;
  for (const auto& array : layout.arrays()) names.push_back(array_name(options, array));
  return names;
}

void append_declarations(std::string& text, const LibraryLayout& layout,
                         const LayoutOptions& options) {
  for (const auto& array : layout.arrays()) {
    if (split_on_avr(layout, array)) {
      text += "#if !defined(__AVR__)\n" + declaration(layout, options, array) + "#endif\n";
    } else {
      text += declaration(layout, options, array);
    }
  }
}

// Where an array that is whole on AVR goes in flash: a layout's, which the display libraries read
// with near reads, as low as the linker puts anything; the planes' anywhere.
std::string placement_of_whole_array(const LayoutOptions& options, const std::string& name) {
  return options.kind != LayoutKind::planes ? "BMP2EPD_LOW_FLASH(" + name + ")" : "PROGMEM";
}

void append_array(TextOutput& text, const LibraryLayout& layout, const std::string& name,
                  std::string_view where, bool own, std::size_t a, std::int64_t first,
                  std::int64_t end, std::span<std::uint8_t> row, InstructionSet set) {
  const std::int64_t size = layout.arrays()[a].row_bytes * (end - first);
  // The parts of a split array, and every array of a unit with compressed rows, are the unit's
  // own; a whole array is declared in the header.
  text.append(std::string(own ? "static " : "") + "const unsigned char " + name + "[" +
              std::to_string(size) + "] " + std::string(where) + " = {\n");
  write_rows(text, layout, a, first, end, row, set);
  text.append("};\n");
}

std::string packed_symbol(const LayoutOptions& options, const UnitOptions& unit,
                          const LayoutArray& array) {
  return unit.link_prefix + array_name(options, array) + "_packed";
}

// The description of a compressed array that its readers pass to the decoder.
std::string description_symbol(const LayoutOptions& options, const UnitOptions& unit,
                               const LayoutArray& array) {
  return unit.link_prefix + array_name(options, array) + "_array";
}

std::string paper_text(std::uint8_t byte) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  return std::string("0x") + digits[byte >> 4] + digits[byte & 15U];
}

// The compressed rows and their description: on AVR assembled in one piece, since a C array
// there holds less than 32 KiB, and the description in the first 64 KiB of flash with the
// data's address of 24 bits, which C cannot write; elsewhere a C array and a struct.
void append_packed_array(TextOutput& text, const LibraryLayout& layout, std::size_t a,
                         const LayoutOptions& options, const UnitOptions& unit,
                         std::span<const std::uint8_t> data, InstructionSet set) {
  const LayoutArray& array = layout.arrays()[a];
  const std::string symbol = packed_symbol(options, unit, array);
  const std::string description = description_symbol(options, unit, array);
  const std::string size = std::to_string(data.size());
  const std::string row_bytes = std::to_string(array.row_bytes);
  const std::string height = std::to_string(layout.height());
  const std::string paper = paper_text(layout.paper_byte(a));
  const auto lines = [&](std::string_view start, std::string_view end) {
    for (std::size_t at = 0; at < data.size(); at += packed_bytes_a_line) {
      text.append(start);
      append_hex_bytes(text, set, data.subspan(at, std::min(packed_bytes_a_line, data.size() - at)),
                       true);
      text.append(end);
    }
  };
  text.append("#if defined(__AVR__)\n");
  if (static_cast<std::int64_t>(data.size()) > compressed_avr_bytes_limit) {
    text.append("#error \"" + options.name + ": the compressed rows of " +
                array_name(options, array) + " take " + size + " bytes, more than the " +
                std::to_string(compressed_avr_bytes_limit) +
                " that the decoder reads on AVR: build for a 32-bit target, or without "
                "compressing\"\n");
  } else {
    // A section of its own, as -fdata-sections gives a C array, for --gc-sections.
    text.append("__asm__(\".pushsection .progmem.data." + symbol + ",\\\"a\\\",@progbits\\n\"\n");
    text.append("        \".global " + symbol + "\\n.type " + symbol + ", @object\\n.size " +
                symbol + ", " + size + "\\n" + symbol + ":\\n\"\n");
    lines("        \".byte ", "\\n\"\n");
    text.append("        \".popsection\\n\"\n");
    text.append("        \".pushsection .progmem.gcc_bmp2epd_arrays." + description +
                ",\\\"a\\\",@progbits\\n\"\n");
    text.append("        \".global " + description + "\\n.type " + description +
                ", @object\\n.size " + description + ", " + std::to_string(BMP2EPD_ARRAY_BYTES) +
                "\\n" + description + ":\\n\"\n");
    text.append("        \".long " + symbol + "\\n.word " + size + ", " + row_bytes + ", " +
                height + ", " + paper + "\\n\"\n");
    text.append("        \".popsection\\n\");\n");
    text.append("extern const bmp2epd_array " + description + " PROGMEM;\n");
  }
  text.append("#else\nstatic const unsigned char " + symbol + "[" + size + "] PROGMEM = {\n");
  lines("  ", ",\n");
  text.append("};\nstatic const bmp2epd_array " + description + " = {" + symbol + ", " + size +
              "u, " + row_bytes + "u, " + height + "u, " + paper + "};\n#endif\n");
}

// An array as one array everywhere, or split into parts on AVR, or its compressed rows.
void append_arrays(TextOutput& text, const LibraryLayout& layout, const LayoutOptions& options,
                   const UnitOptions& unit, const PackedArrays& packed,
                   std::span<std::uint8_t> row_buffer, InstructionSet set) {
  for (std::size_t a = 0; a < layout.arrays().size(); ++a) {
    const LayoutArray& array = layout.arrays()[a];
    const auto row = row_buffer.first(static_cast<std::size_t>(array.row_bytes));
    text.append("\n");
    if (packed[a]) {
      append_packed_array(text, layout, a, options, unit, *packed[a], set);
      continue;
    }
    if (!split_on_avr(layout, array)) {
      append_array(text, layout, array_name(options, array),
                   placement_of_whole_array(options, array_name(options, array)), unit.compress, a,
                   0, layout.height(), row, set);
      continue;
    }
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

// The text with each "@KEY@" replaced by its value.
std::string filled(std::string text,
                   std::initializer_list<std::pair<std::string, std::string>> values) {
  for (const auto& [key, value] : values) {
    for (auto at = text.find(key); at != std::string::npos;
         at = text.find(key, at + value.size())) {
      text.replace(at, key.size(), value);
    }
  }
  return text;
}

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

// The decoder, and a stop where it reads another version of the data.
constexpr const char* unpack_include = R"(
#include "bmp2epd_unpack.h"
#if !defined(BMP2EPD_UNPACK_FORMAT) || BMP2EPD_UNPACK_FORMAT != @FORMAT@
#error "@NAME@: its rows are compressed in format @FORMAT@, which this bmp2epd_unpack.h does not read: use the one of the bmp2epd-layout that wrote them"
#endif
)";

// A pixel outside the picture is paper where the checks are on: in a build without NDEBUG.
constexpr const char* pixel_check = R"(#if !defined(NDEBUG)
  if (x >= @UPPER@_WIDTH_PIXELS || y >= @UPPER@_HEIGHT_PIXELS) return 0;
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

constexpr const char* avr_pixel_readers =
    R"(/* The pixel's bits moved to the top by constant shifts, which an AVR makes in a cycle or
   two. */
unsigned char @NAME@_grey_at(unsigned int x, unsigned int y) {
  unsigned char byte;
@CHECK@  byte = BMP2EPD_@UPPER@_READ(@NAME@_grey_byte(y, x / 4));
  if (x & 2) byte = (unsigned char)(byte << 4);
  if (x & 1) byte = (unsigned char)(byte << 2);
  return byte >> 6;
}

unsigned char @NAME@_red_at(unsigned int x, unsigned int y) {
  unsigned char byte;
@CHECK@  byte = BMP2EPD_@UPPER@_READ(@NAME@_red_byte(y, x / 8));
  if (x & 4) byte = (unsigned char)(byte << 4);
  if (x & 2) byte = (unsigned char)(byte << 2);
  if (x & 1) byte = (unsigned char)(byte << 1);
  return byte >> 7;
}

)";

constexpr const char* other_pixel_readers =
    R"(unsigned char @NAME@_grey_at(unsigned int x, unsigned int y) {
  unsigned char byte;
@CHECK@  byte = @NAME@_grey_2bpp[(unsigned long)y * @UPPER@_WIDTH_GREY_BYTES + x / 4];
  return (unsigned char)((byte >> (6 - 2 * (x % 4))) & 3);
}

unsigned char @NAME@_red_at(unsigned int x, unsigned int y) {
  unsigned char byte;
@CHECK@  byte = @NAME@_red_1bpp[(unsigned long)y * @UPPER@_WIDTH_RED_BYTES + x / 8];
  return (unsigned char)((byte >> (7 - x % 8)) & 1);
}

)";

// A row below the picture is paper; the check costs a comparison a row.
constexpr const char* row_reader_text = R"(@READER@ {
  if (y >= @UPPER@_HEIGHT_PIXELS) {
    memset(row, @PAPER@, @ROW_BYTES@);
    return;
  }
  @COPY@;
}

)";

std::string row_readers(const LibraryLayout& layout, const LayoutOptions& options,
                        const PackedArrays& packed, bool avr) {
  std::string text;
  for (std::size_t a = 0; a < layout.arrays().size(); ++a) {
    if (packed[a]) continue;
    const LayoutArray& array = layout.arrays()[a];
    const std::string row_bytes = row_bytes_macro(options, array);
    const std::string copy = avr ? "BMP2EPD_@UPPER@_COPY(row, @NAME@_" + std::string(array.reader) +
                                       "_byte(y, 0), " + row_bytes + ")"
                                 : "memcpy(row, " + array_name(options, array) +
                                       " + (unsigned long)y * " + row_bytes + ", " + row_bytes +
                                       ")";
    text += filled(row_reader_text, {{"@READER@", row_reader(options, array)},
                                     {"@PAPER@", paper_text(layout.paper_byte(a))},
                                     {"@ROW_BYTES@", row_bytes},
                                     {"@COPY@", copy}});
  }
  return text;
}

// Each array's reader keeps where reading in order goes on from: in the caller's cursor, or in
// the unit's own. Each is one call with the array's description, which the decoder's entries
// take after the reader's own arguments, so that a reader is a few instructions.
constexpr const char* packed_row_reader = R"(
@REENTRANT@ { (void)bmp2epd_read_row_r(cursor, y, row, &@DESCRIPTION@); }

static bmp2epd_cursor @CURSOR@;

@READER@ { (void)bmp2epd_read_row(y, row, &@DESCRIPTION@, &@CURSOR@); }
)";

// An array kept as it is in a compressed unit has a reader of the caller's cursor too, which it
// does not need.
constexpr const char* kept_row_reader = R"(
@REENTRANT@ {
  (void)cursor;
  @NAME@(y, row);
}
)";

bool any_packed(const PackedArrays& packed) {
  return std::any_of(packed.begin(), packed.end(), [](const auto& p) { return p.has_value(); });
}

std::string packed_row_readers(const LibraryLayout& layout, const LayoutOptions& options,
                               const UnitOptions& unit, const PackedArrays& packed) {
  if (!unit.compress) return "";
  std::string text;
  for (std::size_t a = 0; a < layout.arrays().size(); ++a) {
    const LayoutArray& array = layout.arrays()[a];
    if (!packed[a]) {
      text += filled(kept_row_reader, {{"@REENTRANT@", reentrant_row_reader(options, array)},
                                       {"@NAME@", row_reader_name(options, array)}});
      continue;
    }
    text +=
        filled(packed_row_reader, {{"@READER@", row_reader(options, array)},
                                   {"@REENTRANT@", reentrant_row_reader(options, array)},
                                   {"@CURSOR@", array_name(options, array) + "_cursor"},
                                   {"@DESCRIPTION@", description_symbol(options, unit, array)}});
  }
  return text;
}

std::string functions(const LibraryLayout& layout, const LayoutOptions& options,
                      const UnitOptions& unit, const PackedArrays& packed) {
  std::string text = avr_reading;
  for (std::size_t a = 0; a < layout.arrays().size(); ++a) {
    if (!packed[a]) text += avr_byte_address(layout, options, layout.arrays()[a]);
  }
  text += "\n";
  const bool pixels = has_pixel_readers(options, unit);
  if (pixels) text += avr_pixel_readers;
  text += row_readers(layout, options, packed, true) + "#else\n\n";
  if (pixels) text += other_pixel_readers;
  text += row_readers(layout, options, packed, false) + "#endif\n";
  text += packed_row_readers(layout, options, unit, packed);
  return filled(filled(text, {{"@CHECK@", pixel_check}}),
                {{"@NAME@", options.name}, {"@UPPER@", upper_case_name(options)}});
}

// Why an array of a unit with compressed rows is kept as it is.
std::string why_kept(const LibraryLayout& layout, const LayoutArray& array) {
  if (layout.height() > compressed_rows_limit) {
    return "more than the " + std::to_string(compressed_rows_limit) +
           " rows that compressed data holds";
  }
  if (array.row_bytes > compressed_row_bytes_limit) {
    return "rows of more than the " + std::to_string(compressed_row_bytes_limit) +
           " bytes that compressed data holds";
  }
  if (array_bytes(layout, array) > most_bytes_compressed) {
    return "more than the " + std::to_string(most_bytes_compressed >> 20) +
           " MiB that bmp2epd-layout compresses";
  }
  if (array_bytes(layout, array) > compressed_records_bytes_limit) {
    return "compressed data holds at most " + std::to_string(compressed_records_bytes_limit >> 20) +
           " MiB, and these take more";
  }
  return "compressed they take no fewer";
}

// The rows of each array compressed, where they compress: the others are kept as they are.
PackedArrays packed_arrays(const LibraryLayout& layout, const UnitOptions& unit) {
  PackedArrays packed(layout.arrays().size());
  if (!unit.compress) return packed;
  for (std::size_t a = 0; a < layout.arrays().size(); ++a) {
    const std::int64_t row_bytes = layout.arrays()[a].row_bytes;
    const std::int64_t bytes = array_bytes(layout, layout.arrays()[a]);
    if (bytes > most_bytes_compressed) continue;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(bytes));
    for (std::int64_t y = 0; y < layout.height(); ++y) {
      layout.make_row(a, y,
                      std::span(rows).subspan(static_cast<std::size_t>(y * row_bytes),
                                              static_cast<std::size_t>(row_bytes)));
    }
    packed[a] = compress_rows(rows, row_bytes);
  }
  return packed;
}

}  // namespace

std::string include_name_fault(std::string_view name) {
  if (name.empty()) return "is empty";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return "holds a control character";
    if (c == '"' || c == '\\') return "holds a \" or a \\, which an #include cannot carry";
  }
  return "";
}

std::string unit_header_text(const LibraryLayout& layout, const LayoutOptions& options,
                             const UnitOptions& unit) {
  const std::string guard = "BMP2EPD_PICTURE_" + upper_case_name(options) + "_H";
  std::string text = "/* " + layout_summary(layout, options) +
                     ",\n   by bmp2epd-layout. Its unit, \"" +
                     block_comment_safe_path(utf8_to_native(unit.unit_file)) +
                     "\", defines the arrays and the functions.\n   Generated: do not edit. */\n";
  text += "#ifndef " + guard + "\n#define " + guard + "\n\n";
  text += size_macros(layout, options);
  if (!unit.includes.empty()) text += "\n";
  for (const auto& include : unit.includes) text += "#include \"" + include + "\"\n";
  if (!unit.link_prefix.empty()) {
    text +=
        "\n/* The names in the link carry a mark of their own, so that a picture of this name in "
        "another\n   library of the program stays apart from this one. */\n";
    for (const auto& linked : linked_names(layout, options, unit)) {
      text += "#define " + linked + " " + unit.link_prefix + linked + "\n";
    }
  }
  text += "\n#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n";
  text +=
      "/* Rows run top first, the leftmost pixel in the most significant bits. The functions read\n"
      "   them right on every target and wherever the linker puts them: on AVR from flash, with\n"
      "   far addresses where it has more than 64 KiB. They take y from 0 to HEIGHT_PIXELS - 1";
  text +=
      unit.compress
          ? "; a\n   row below the picture reads as paper. */\n"
          : " and\n   x from 0 to WIDTH_PIXELS - 1. A row below the picture reads as paper, and "
            "so does a\n   pixel outside it unless NDEBUG is defined, where reading one is "
            "undefined and the pixel\n   readers check nothing. They keep nothing between calls, "
            "so an "
            "interrupt may call\n   them. */\n";
  append_prototypes(text, layout, options, unit);
  if (unit.compress) {
    text +=
        "\n/* The rows are compressed in the unit, which reads them with bmp2epd_unpack.c: the "
        "firmware\n   compiles that file once for all its pictures. Rows read in order cost "
        "least. */\n";
  } else {
    text +=
        "\n/* The arrays, where each is one array on the target. On AVR they are in flash, and\n"
        "   pgm_read_byte reads them right only in its first 64 KiB: read them through the "
        "functions.";
    if (options.kind == LayoutKind::planes) {
      text += " */\n";
    } else {
      text += "\n   Drawn with:\n";
      for (const auto& call : drawing_calls(layout, options)) text += "     " + call + "\n";
      text += "*/\n";
    }
    append_declarations(text, layout, options);
  }
  text += "\n#ifdef __cplusplus\n}\n#endif\n\n#endif\n";
  return text;
}

Result<UnitBytes, SystemError> write_unit(std::FILE* out, const LibraryLayout& layout,
                                          const LayoutOptions& options, const UnitOptions& unit,
                                          NativeStringView planes_path,
                                          const std::string& header_name, InstructionSet set) {
  PackedArrays packed;
  try {
    packed = packed_arrays(layout, unit);
  } catch (const std::bad_alloc&) {
    return SystemError{ENOMEM};
  }
  std::size_t row_text = 0;
  for (std::size_t a = 0; a < layout.arrays().size(); ++a) {
    const LayoutArray& array = layout.arrays()[a];
    if (packed[a]) {  // once for AVR and once for the others
      row_text += 2 * hex_byte_length * packed[a]->size();
      continue;
    }
    const std::size_t copies = split_on_avr(layout, array) ? 2 : 1;
    row_text += copies * static_cast<std::size_t>(layout.height()) *
                (hex_byte_length * static_cast<std::size_t>(array.row_bytes) + row_ending_length);
  }
  auto text = TextOutput::make(out, row_text + unit_text_besides_rows);
  const auto row_bytes = static_cast<std::size_t>(layout.row_bytes());
  const LargeBuffer row = allocate_large_buffer(row_bytes);
  if (!text || !row) return SystemError{ENOMEM};
  text->append("/* " + layout_summary(layout, options) + ",\n   from \"");
  text->append(block_comment_safe_path(planes_path));
  text->append("\" by bmp2epd-layout: the arrays and the functions that read them.\n");
  if (std::any_of(packed.begin(), packed.end(), [](const auto& p) { return p.has_value(); })) {
    text->append(
        "   Its rows are compressed: compile bmp2epd_unpack.c once with the firmware, for all its\n"
        "   pictures. bmp2epd installs it in share/bmp2epd/firmware under its prefix\n"
        "   (/usr/share/bmp2epd/firmware from its Debian package), bmp2epd-layout --compress says\n"
        "   where, and bmp2epd_add_picture links it.\n");
  }
  text->append("   Generated: do not edit. */\n");
  text->append("#include \"" + header_name + "\"\n\n");
  text->append(
      "#include <string.h>\n\n#if defined(__AVR__)\n#include <avr/pgmspace.h>\n#elif "
      "!defined(PROGMEM)\n#define PROGMEM\n#endif\n");
  if (any_packed(packed))
    text->append(filled(unpack_include, {{"@NAME@", options.name},
                                         {"@FORMAT@", std::to_string(BMP2EPD_UNPACK_FORMAT)}}));
  if (options.kind != LayoutKind::planes) text->append(low_flash);
  append_arrays(*text, layout, options, unit, packed, std::span(row.get(), row_bytes), set);
  text->append("\n");
  text->append(functions(layout, options, unit, packed));
  if (auto finished = text->finish(); !finished) return finished.error();
  UnitBytes bytes;
  for (std::size_t a = 0; a < layout.arrays().size(); ++a) {
    const LayoutArray& array = layout.arrays()[a];
    const std::int64_t rows = array_bytes(layout, array);
    if (!packed[a]) {
      bytes.push_back({array_name(options, array), rows, rows, 0, false,
                       unit.compress ? why_kept(layout, array) : ""});
      continue;
    }
    bytes.push_back({array_name(options, array), static_cast<std::int64_t>(packed[a]->size()), rows,
                     compressed_records_at(*packed[a]), true, ""});
  }
  return bytes;
}

}  // namespace bmp2epd
