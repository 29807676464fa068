/*
 * Turns packed plane rows into the text of C arrays, gathered in a TextOutput. The caller writes
 * the head once, then for each plane begins it, adds the bytes of a row in one or more pieces and
 * ends that row. Counting the ended rows is what closes an array, so a plane needs exactly as many
 * as the layout's height. Write errors come out at finish().
 */
#include "c_source/writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "c_source/format.h"
#include "c_source/hex_text.h"

namespace bmp2epd {

namespace {

template <typename... Args>
std::string formatted(const char* format, Args... args) {
  // The text must fit in 127 characters, because snprintf returns the length of the full text even
  // when it cuts it. A negative return, its error, becomes an empty string.
  std::array<char, 128> line{};
  const int length = std::snprintf(line.data(), line.size(), format, args...);
  return std::string(line.data(), static_cast<std::size_t>(std::max(length, 0)));
}

// The text's size, guessed so that one reservation nearly always holds it: each byte's hex
// text, each row's ending, and the head and the array heads.
constexpr std::size_t row_ending_length = 8;
constexpr std::size_t head_length = 512;

}  // namespace

std::optional<CSourceWriter> CSourceWriter::make(std::FILE* out, const PlaneLayout& layout,
                                                 InstructionSet set) {
  const auto height = static_cast<std::size_t>(layout.height);
  // With 100 grey and 50 red bytes a row and 10 rows, this is 1500 times hex_byte_length, plus 80
  // and 512. A low guess costs only extra writes, as the buffer is flushed when full.
  const std::size_t expected = hex_byte_length *
                                   (static_cast<std::size_t>(layout.grey_row_bytes) +
                                    static_cast<std::size_t>(layout.red_row_bytes)) *
                                   height +
                               row_ending_length * height + head_length;
  auto text = TextOutput::make(out, expected);
  if (!text) return std::nullopt;
  return CSourceWriter(std::move(*text), layout, set);
}

void CSourceWriter::write_head(NativeStringView input_path) {
  text_.append(c_source::comment_start);
  text_.append(comment_safe_path(input_path));
  text_.append(c_source::comment_end);
  // The order must match macro_names: each value is paired with a name by index.
  const std::array<std::int32_t, c_source::macro_names.size()> values = {
      layout_.height, layout_.width, layout_.grey_row_bytes, layout_.red_row_bytes};
  for (std::size_t m = 0; m < values.size(); ++m) {
    text_.append(formatted("%.*s %-*s (%d)\n", static_cast<int>(c_source::define.size()),
                           c_source::define.data(), c_source::macro_name_column,
                           c_source::macro_names[m].data(), values[m]));
  }
}

void CSourceWriter::begin_plane(Plane plane) {
  const bool grey = plane == Plane::grey;
  const std::string_view name = grey ? c_source::grey_array : c_source::red_array;
  text_.append("\n");
  text_.append(c_source::array_type);
  text_.append(" ");
  text_.append(name);
  text_.append(formatted("[%d] ", grey ? layout_.grey_size() : layout_.red_size()));
  text_.append(c_source::progmem);
  text_.append(" =");
  text_.append(grey ? c_source::grey_after_equals : c_source::red_after_equals);
  text_.append(c_source::array_open);
  rows_ended_ = 0;
  row_started_ = false;
}

void CSourceWriter::add_bytes(std::span<const std::uint8_t> bytes) {
  // An empty piece leaves row_started_ alone, so the next piece still counts as the row's first.
  if (bytes.empty()) return;
  append_hex_bytes(text_, set_, bytes, !row_started_);
  row_started_ = true;
}

void CSourceWriter::end_row() {
  ++rows_ended_;
  // With a height of 3, the first two calls write a break and the third the close.
  text_.append(rows_ended_ == layout_.height ? c_source::array_close : c_source::row_break);
  row_started_ = false;
}

Status<SystemError> CSourceWriter::finish() { return text_.finish(); }

}  // namespace bmp2epd
