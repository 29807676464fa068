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

// Large pieces for large pictures; a small picture's whole text takes far less.
constexpr std::size_t largest_buffer = std::size_t{1} << 20;
constexpr std::size_t smallest_buffer = std::size_t{1} << 15;  // above any one reserve()
// A row's bytes go to the text this many at a time.
constexpr std::size_t bytes_a_piece = 4096;
static_assert(bytes_a_piece * hex_byte_length + hex_text_slack <= smallest_buffer);

// The input path for the comment line; a control character would end the comment and let the
// rest of the name become C code, so each one shows as "?".
std::string comment_safe(NativeStringView path) {
  std::string text = to_8bit(path);
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return text;
}

template <typename... Args>
std::string formatted(const char* format, Args... args) {
  std::array<char, 128> line{};
  const int length = std::snprintf(line.data(), line.size(), format, args...);
  return std::string(line.data(), static_cast<std::size_t>(std::max(length, 0)));
}

}  // namespace

std::optional<CSourceWriter> CSourceWriter::make(std::FILE* out, const PlaneLayout& layout,
                                                 InstructionSet set) {
  // About 5 characters a byte of both planes, and a row's ending for each row.
  const auto height = static_cast<std::size_t>(layout.height);
  const std::size_t expected = 5 *
                                   (static_cast<std::size_t>(layout.grey_row_bytes) +
                                    static_cast<std::size_t>(layout.red_row_bytes)) *
                                   height +
                               8 * height + 512;
  const std::size_t capacity = std::clamp(expected, smallest_buffer, largest_buffer);
  LargeBuffer text = allocate_large_buffer(capacity);
  if (!text) return std::nullopt;
  return CSourceWriter(out, layout, set, std::move(text), capacity);
}

CSourceWriter::CSourceWriter(std::FILE* out, const PlaneLayout& layout, InstructionSet set,
                             LargeBuffer text, std::size_t capacity)
    : out_(out), layout_(layout), set_(set), text_(std::move(text)), capacity_(capacity) {}

char* CSourceWriter::reserve(std::size_t size) {
  if (used_ + size > capacity_) flush();
  return text_start() + used_;
}

void CSourceWriter::append(std::string_view piece) {
  while (piece.size() > smallest_buffer) {  // only a path could be this long
    append(piece.substr(0, smallest_buffer));
    piece.remove_prefix(smallest_buffer);
  }
  char* out = reserve(piece.size());
  std::memcpy(out, piece.data(), piece.size());
  commit(out + piece.size());
}

void CSourceWriter::flush() {
  if (write_error_ == 0 && used_ != 0) {
    if (auto written = write_all(out_, std::span(text_start(), used_)); !written) {
      write_error_ = written.error().error_number;
    }
  }
  used_ = 0;
}

void CSourceWriter::write_head(NativeStringView input_path) {
  append(c_source::comment_start);
  append(comment_safe(input_path));
  append(c_source::comment_end);
  const std::array<std::int32_t, c_source::macro_names.size()> values = {
      layout_.height, layout_.width, layout_.grey_row_bytes, layout_.red_row_bytes};
  for (std::size_t m = 0; m < values.size(); ++m) {
    append(formatted("%.*s %-*s (%d)\n", static_cast<int>(c_source::define.size()),
                     c_source::define.data(), c_source::macro_name_column,
                     c_source::macro_names[m].data(), values[m]));
  }
}

void CSourceWriter::begin_plane(Plane plane) {
  const bool grey = plane == Plane::grey;
  const std::string_view name = grey ? c_source::grey_array : c_source::red_array;
  append("\n");
  append(c_source::array_type);
  append(" ");
  append(name);
  append(formatted("[%d] ", grey ? layout_.grey_size() : layout_.red_size()));
  append(c_source::progmem);
  append(" =");
  append(grey ? c_source::grey_after_equals : c_source::red_after_equals);
  append(c_source::array_open);
  rows_ended_ = 0;
  row_started_ = false;
}

void CSourceWriter::add_bytes(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    auto piece = bytes.first(std::min(bytes_a_piece, bytes.size()));
    bytes = bytes.subspan(piece.size());
    char* out = reserve(piece.size() * hex_byte_length + hex_text_slack);
    if (!row_started_) {
      out = put_first_hex_byte(piece[0], out);
      piece = piece.subspan(1);
      row_started_ = true;
    }
    commit(put_hex_bytes(set_, piece, out));
  }
}

void CSourceWriter::end_row() {
  ++rows_ended_;
  append(rows_ended_ == layout_.height ? c_source::array_close : c_source::row_break);
  row_started_ = false;
}

Status<SystemError> CSourceWriter::finish() {
  flush();
  if (write_error_ != 0) return SystemError{write_error_};
  return {};
}

}  // namespace bmp2epd
