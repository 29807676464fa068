// Text handed to a stream in large pieces, as both C source writers write it. The memory is
// allocated once, up front. The first failed write is remembered, and nothing more is written
// after it.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace bmp2epd {

class TextOutput {
 public:
  // The most that reserve() can hand out at once.
  static constexpr std::size_t most_reserved = std::size_t{1} << 15;

  // A buffer of about the expected text's size, from 32 KiB to 1 MiB. Nothing when there is no
  // memory for it.
  static std::optional<TextOutput> make(std::FILE* out, std::size_t expected_size);

  // Room for up to size bytes (at most most_reserved) at the returned position; commit() says
  // where the text written there ends.
  char* reserve(std::size_t size) {
    if (used_ + size > capacity_) flush();
    return start() + used_;
  }
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - start()); }

  void append(std::string_view piece);

  // Hands the rest to the stream, which it neither flushes nor closes: the first write's
  // failure, if one failed.
  Status<SystemError> finish();

 private:
  TextOutput(std::FILE* out, LargeBuffer text, std::size_t capacity)
      : out_(out), text_(std::move(text)), capacity_(capacity) {}
  char* start() const { return reinterpret_cast<char*>(text_.get()); }
  void flush();

  std::FILE* out_;
  LargeBuffer text_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  int write_error_ = 0;
};

// A path as the text of a "//" comment: a control character would end the comment and let the
// rest of the name become C code, so each one shows as "?".
std::string comment_safe_path(NativeStringView path);

}  // namespace bmp2epd
