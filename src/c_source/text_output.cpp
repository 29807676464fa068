/*
 * Gathers text in one fixed buffer and hands it to a stdio stream when the next reservation would
 * not fit, or at finish(), where a write error first reaches the caller.
 */
#include "c_source/text_output.h"

#include <algorithm>
#include <cstring>

namespace bmp2epd {

std::optional<TextOutput> TextOutput::make(std::FILE* out, std::size_t expected_size) {
  // Large pieces for large pictures; a small picture's whole text takes far less.
  const std::size_t capacity = std::clamp(expected_size, most_reserved, file_piece_bytes);
  // The clamp's lower bound leaves room for the largest reservation once the buffer is empty.
  LargeBuffer text = allocate_large_buffer(capacity);
  if (!text) return std::nullopt;
  return TextOutput(out, std::move(text), capacity);
}

void TextOutput::append(std::string_view piece) {
  while (piece.size() > most_reserved) {  // only a path could be this long
    append(piece.substr(0, most_reserved));
    piece.remove_prefix(most_reserved);
  }
  char* out = reserve(piece.size());
  std::memcpy(out, piece.data(), piece.size());
  commit(out + piece.size());
}

void TextOutput::flush() {
  if (write_error_ == 0 && used_ != 0) {
    if (auto written = write_all(out_, std::span(start(), used_)); !written) {
      write_error_ = written.error().error_number;
    }
  }
  // Emptied even after a failed write, so reserve() still has room and callers need not check as
  // they go.
  used_ = 0;
}

Status<SystemError> TextOutput::finish() {
  flush();
  if (write_error_ != 0) return SystemError{write_error_};
  return {};
}

std::string comment_safe_path(NativeStringView path) {
  std::string text = to_8bit(path);
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up stay, so multibyte characters survive.
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return text;
}

}  // namespace bmp2epd
