// What both systems share of replacing an output: the object's lifetime and the flush.
#include "platform/output_file.h"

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

Status<SystemError> OutputFile::commit() {
  // A full disk often shows only when the last buffer goes out.
  std::FILE* file = stream_.release();
  errno = 0;
  const bool flushed = std::fflush(file) == 0;
  const int flush_error = flushed ? 0 : failure_errno();
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  const int close_error = closed ? 0 : failure_errno();
  if (!flushed || !closed) return SystemError{flushed ? close_error : flush_error};
  if (temporary_.empty()) return {};
  const NativeString temporary = std::move(temporary_);
  temporary_.clear();
  return put_in_place(temporary, target_);
}

}  // namespace bmp2epd
