// An output file that is replaced whole or not at all, so that a build tool never sees a
// half-written file and a failed run leaves the last good one in place.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace bmp2epd {

using NativeString = std::basic_string<NativeChar>;

class OutputFile {
 public:
  // For a regular file, or one that does not exist yet, a new temporary file in the output's
  // own folder (through a symbolic link, the folder of the file it names); for anything else
  // (a device, a pipe) the output itself. An existing file that may not be written is refused
  // as opening it would be. On failure: nothing, with errno set.
  static std::optional<OutputFile> open(const NativeChar* path, OpenMode mode);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file if the output was not replaced.
  ~OutputFile();

  std::FILE* stream() const { return stream_.get(); }

  // Flushes and closes the stream, then puts the temporary file in the output's place.
  // Returns 0, or the errno of the first failure among the earlier writes (write_error), the
  // flush, the close and the replacement; after a failure the output is as it was before.
  int commit(int write_error);

 private:
  OutputFile(FilePtr stream, NativeString target, NativeString temporary);
  // The output itself, written in place: a device, a pipe, or a path that cannot be replaced.
  static std::optional<OutputFile> open_directly(const NativeChar* path, OpenMode mode);

  FilePtr stream_;
  NativeString target_;     // the file to replace
  NativeString temporary_;  // empty when the output itself is written
};

// Whether two paths name one existing file, through links: the same device and file number,
// or on Windows the same volume and file index.
bool same_file(const NativeChar* a, const NativeChar* b);

}  // namespace bmp2epd
