#include "c_source/text_input.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/platform.h"

namespace bmp2epd {

TextInput::TextInput(std::string_view text) : data_(text), at_end_(true), size_(text.size()) {}

TextInput::TextInput(std::FILE* file) : file_(file) {
  // Known for a regular file; a pipe or a device has none, and is read the same way.
  if (const auto bytes = stream_size(file); bytes && seek_to(file, 0)) size_ = *bytes;
  // Room for a piece beside what a mark keeps and what ahead() must show; left uninitialised,
  // since only what is read into it is looked at.
  capacity_ = piece_bytes + 2 * lookahead;
  buffer_.reset(new char[capacity_]);
  data_ = std::string_view(buffer_.get(), 0);
}

std::string_view TextInput::ahead(std::size_t wanted) {
  if (data_.size() - position_ < wanted && !at_end_) read_more(wanted);
  return data_.substr(position_);
}

std::string_view TextInput::from_mark(std::size_t wanted) {
  if (data_.size() - position_ < wanted && !at_end_) read_more(wanted);
  return mark_ ? data_.substr(*mark_) : std::string_view();
}

void TextInput::read_more(std::size_t wanted) {
  // What is kept moves to the buffer's start, a mark's text only while it is short enough to
  // be shown; a piece is read after it.
  if (mark_ && position_ - *mark_ > lookahead) mark_.reset();
  const std::size_t keep_from = mark_.value_or(position_);
  const std::size_t kept = data_.size() - keep_from;
  std::memmove(buffer_.get(), data_.data() + keep_from, kept);
  position_ -= keep_from;
  if (mark_) mark_ = 0;
  std::size_t filled = kept;
  while (!at_end_ && filled - position_ < wanted) {
    const std::size_t room = std::min(capacity_ - filled, piece_bytes);
    if (room == 0) break;
    const auto got = read_up_to(file_, std::span(buffer_.get() + filled, room));
    if (!got) {
      read_error_ = got.error().error_number;
      at_end_ = true;
      break;
    }
    filled += *got;
    if (*got < room) at_end_ = true;
  }
  data_ = std::string_view(buffer_.get(), filled);
}

}  // namespace bmp2epd
