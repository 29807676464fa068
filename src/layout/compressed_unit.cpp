#include "layout/compressed_unit.h"

#include <algorithm>

#include "c_source/hex_text.h"
#include "compress/row_compression.h"
#include "layout/layout_writer.h"
#include "layout/unit_text.h"

namespace bmp2epd::unit {

namespace {

// The encoder holds an array's rows in memory: beyond this, far beyond any panel's, they are kept
// as they are.
constexpr std::int64_t most_bytes_compressed = std::int64_t{1} << 26;
// Bytes a line of compressed data in the unit's text.
constexpr std::size_t packed_bytes_a_line = 16;

// The decoder, and a stop where it reads another version of the data.
constexpr const char* unpack_include = R"(
#include "bmp2epd_unpack.h"
#if !defined(BMP2EPD_UNPACK_FORMAT) || BMP2EPD_UNPACK_FORMAT != @FORMAT@
#error "@NAME@: its rows are compressed in format @FORMAT@, which this bmp2epd_unpack.h does not read: use the one of the bmp2epd-layout that wrote them"
#endif
)";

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

}  // namespace

std::string packed_symbol(const LayoutOptions& options, const UnitOptions& unit,
                          const LayoutArray& array) {
  return unit.link_prefix + array_name(options, array) + "_packed";
}

// The description of a compressed array that its readers pass to the decoder.
std::string description_symbol(const LayoutOptions& options, const UnitOptions& unit,
                               const LayoutArray& array) {
  return unit.link_prefix + array_name(options, array) + "_array";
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

std::string unpack_include_text(const LayoutOptions& options) {
  return filled(unpack_include,
                {{"@NAME@", options.name}, {"@FORMAT@", std::to_string(BMP2EPD_UNPACK_FORMAT)}});
}

}  // namespace bmp2epd::unit
