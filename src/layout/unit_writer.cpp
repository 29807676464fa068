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
#include "layout/avr_placement.h"
#include "layout/compressed_unit.h"
#include "layout/layout_writer.h"
#include "layout/unit_text.h"

namespace bmp2epd {

namespace {

using namespace unit;

// Room for the unit's text besides its rows: the head, the array heads and the functions.
constexpr std::size_t unit_text_besides_rows = 8192;

std::string declaration(const LibraryLayout& layout, const LayoutOptions& options,
                        const LayoutArray& array) {
  return "extern const unsigned char " + array_name(options, array) + "[" +
         std::to_string(array_bytes(layout, array)) + "];\n";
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
    append_split_array(text, layout, options, a, row, set);
  }
}

// A pixel outside the picture is paper where the checks are on: in a build without NDEBUG.
constexpr const char* pixel_check = R"(#if !defined(NDEBUG)
  if (x >= @UPPER@_WIDTH_PIXELS || y >= @UPPER@_HEIGHT_PIXELS) return 0;
#endif
)";

// The planes' pixel readers for the firmware: planes/plane_layout.h's byte and bit order
// (the leftmost pixel in the most significant bits) written again as C, which the firmware
// compiles without this project; the tests read every pixel back through them.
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

std::string functions(const LibraryLayout& layout, const LayoutOptions& options,
                      const UnitOptions& unit, const PackedArrays& packed) {
  std::string text(avr_reading_text());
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
  if (any_packed(packed)) text->append(unpack_include_text(options));
  if (options.kind != LayoutKind::planes) text->append(low_flash_text());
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
