#include "layout/unit_text.h"

#include "layout/layout_writer.h"

namespace bmp2epd::unit {

std::string array_name(const LayoutOptions& options, const LayoutArray& array) {
  return options.name + "_" + std::string(array.suffix);
}

std::int64_t array_bytes(const LibraryLayout& layout, const LayoutArray& array) {
  return array.row_bytes * layout.height();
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

std::string paper_text(std::uint8_t byte) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  return std::string("0x") + digits[byte >> 4] + digits[byte & 15U];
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

}  // namespace bmp2epd::unit
