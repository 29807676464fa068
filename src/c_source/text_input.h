// The text of a C source file as a window that moves through it: from a string, or read from a
// stream piece by piece, so that only a piece of the file is held at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace bmp2epd {

class TextInput {
 public:
  // How far ahead of the current position ahead() can always see, unless the text ends first,
  // and one byte more.
  static constexpr std::size_t lookahead = std::size_t{1} << 16;
  // How much of a stream is read at a time.
  static constexpr std::size_t piece_bytes = file_piece_bytes;

  explicit TextInput(std::string_view text);
  explicit TextInput(std::FILE* file);

  // The text from the current position on: at least wanted bytes of it (up to lookahead) unless
  // the text ends first. The view, like every earlier one, stays valid until the next call.
  std::string_view ahead(std::size_t wanted);
  void advance(std::size_t bytes) { position_ += bytes; }

  // Keeps up to lookahead bytes of the text from the current position in the window, so that a
  // piece of it can be shown after it has been read past.
  void mark() { mark_ = position_; }
  // The text from the mark on, with at least wanted bytes beyond the current position unless
  // the text ends first. Empty where no mark is kept.
  std::string_view from_mark(std::size_t wanted);

  // The errno of a failed read; the text then ends where the read failed.
  int read_error() const { return read_error_; }
  // The whole text's size where it is known: a string's, or a regular file's.
  std::optional<std::uint64_t> size() const { return size_; }

 private:
  void read_more(std::size_t wanted);

  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;  // what has been read from the stream and is in the window
  std::size_t capacity_ = 0;
  std::string_view data_;            // the window: the text, or the buffer
  std::size_t position_ = 0;         // in data_
  std::optional<std::size_t> mark_;  // in data_, at or before position_
  bool at_end_ = false;              // nothing more to read
  int read_error_ = 0;
  std::optional<std::uint64_t> size_;
};

}  // namespace bmp2epd
