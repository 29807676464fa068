// What both systems share of replacing an output: the object's lifetime and the flush.
#include "platform/output_file.h"

#include <filesystem>
#include <span>
#include <string>
#include <utility>

#include "platform/output_file_system.h"
#include "platform/system_call.h"

namespace bmp2epd {

OutputFile::OutputFile(FilePtr stream, NativeString target, NativeString temporary)
    : stream_(std::move(stream)), target_(std::move(target)), temporary_(std::move(temporary)) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : stream_(std::move(other.stream_)),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)) {
  other.temporary_.clear();
}

OutputFile::~OutputFile() {
  stream_.reset();
  if (!temporary_.empty()) discard_temporary(temporary_);
}

Result<OutputFile, SystemError> OutputFile::open_in_place(const NativeChar* path, OpenMode mode) {
  auto stream = open_file(path, mode);
  if (!stream) return stream.error();
  return OutputFile(std::move(*stream), path, {});
}

Status<SystemError> OutputFile::close_stream() {
  // A full disk often shows only when the last buffer goes out.
  std::FILE* file = stream_.release();
  errno = 0;
  const bool flushed = std::fflush(file) == 0;
  const int flush_error = flushed ? 0 : failure_errno();
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  const int close_error = closed ? 0 : failure_errno();
  if (!flushed || !closed) return SystemError{flushed ? close_error : flush_error};
  return {};
}

Status<SystemError> OutputFile::replace(RunEnd end) {
  if (temporary_.empty()) {
    if (end == RunEnd::finished) hold_ending_signals();
    return {};
  }
  const NativeString temporary = std::move(temporary_);
  temporary_.clear();
  return put_in_place(temporary, target_, end);
}

Status<SystemError> OutputFile::commit(RunEnd end) {
  if (auto closed = close_stream(); !closed) return closed;
  return replace(end);
}

namespace {

// Whether two files hold the same bytes; where either cannot be read, they do not.
bool same_bytes(const NativeChar* a, const NativeChar* b) {
  auto first = open_file(a, OpenMode::read_binary);
  auto second = open_file(b, OpenMode::read_binary);
  if (!first || !second) return false;
  std::string one(file_piece_bytes, '\0');
  std::string other(file_piece_bytes, '\0');
  while (true) {
    const auto got = read_up_to(first->get(), std::span(one.data(), one.size()));
    const auto got_other = read_up_to(second->get(), std::span(other.data(), other.size()));
    if (!got || !got_other || *got != *got_other || one.compare(0, *got, other, 0, *got) != 0) {
      return false;
    }
    if (*got < one.size()) return true;
  }
}

}  // namespace

Result<bool, SystemError> OutputFile::commit_if_changed(RunEnd end) {
  if (auto closed = close_stream(); !closed) return closed.error();
  if (!temporary_.empty() && same_bytes(temporary_.c_str(), target_.c_str())) {
    discard_temporary(temporary_);
    temporary_.clear();
    if (end == RunEnd::finished) hold_ending_signals();
    return false;
  }
  if (auto replaced = replace(end); !replaced) return replaced.error();
  return true;
}

namespace {

// The bytes that a text-mode stream writes for the text.
std::string as_written_in_text_mode(std::string_view text) {
#ifdef _WIN32
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
#else
  return std::string(text);
#endif
}

// Whether the file holds exactly these bytes; a file that cannot be read does not.
bool holds_exactly(const NativeChar* path, std::string_view bytes) {
  auto file = open_file(path, OpenMode::read_binary);
  if (!file) return false;
  std::string held(bytes.size() + 1, '\0');  // one more, to see a longer file
  const auto got = read_up_to(file->get(), std::span(held.data(), held.size()));
  return got && *got == bytes.size() && held.compare(0, bytes.size(), bytes) == 0;
}

}  // namespace

Result<bool, SystemError> replace_if_changed(const NativeChar* path, std::string_view text) {
  if (holds_exactly(path, as_written_in_text_mode(text))) return false;
  auto output = OutputFile::open(path, OpenMode::write_text);
  if (!output) return output.error();
  if (auto written = write_all(output->stream(), std::span(text.data(), text.size())); !written) {
    return written.error();
  }
  if (auto committed = output->commit(); !committed) return committed.error();
  return true;
}

bool same_path(const NativeChar* a, const NativeChar* b) {
  if (same_file(a, b)) return true;
  // Absolute first: weakly_canonical may leave a relative path to a file that does not exist as
  // it is.
  std::error_code error;
  const auto resolved = [&](const NativeChar* path) {
    auto absolute = std::filesystem::absolute(path, error);
    return error ? absolute : std::filesystem::weakly_canonical(absolute, error).lexically_normal();
  };
  const auto first = resolved(a);
  if (error) return false;
  const auto second = resolved(b);
  return !error && names_one_path(first, second);
}

}  // namespace bmp2epd
