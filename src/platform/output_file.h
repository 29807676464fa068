// An output file that is replaced whole or not at all, so that a build tool never sees a
// half-written file and a failed run leaves the last good one in place.
#pragma once

#include <cstdio>
#include <string_view>

#include "platform/platform.h"

namespace bmp2epd {

// Whether the run is done once an output is in place. If it is, a signal from outside (Ctrl-C,
// kill, a closed terminal or console pipe) no longer ends it, and it exits with success.
enum class RunEnd { goes_on, finished };

class OutputFile {
 public:
  // Opens the output for writing. For a regular file, or a name that does not exist yet, the
  // stream is a new temporary file in the output's folder, which commit() puts in the output's
  // place; an existing file keeps its owner and permission bits. A symbolic link is followed to
  // the file that it names, and a dangling link makes that file.
  //
  // The output itself is written in place, as a plain open writes it, when it is not a regular
  // file (a device, a pipe), when no temporary file can be made beside it, or when the file's
  // owner could not be kept. A file that may not be written is refused, as a plain open
  // refuses it.
  static Result<OutputFile, SystemError> open(const NativeChar* path, OpenMode mode);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file if the output was not replaced.
  ~OutputFile();

  std::FILE* stream() const { return stream_.get(); }

  // Flushes and closes the stream, then puts the temporary file in the output's place: by a
  // rename, or where the system refuses to rename onto that file (a file mounted on its own),
  // by copying it into the output. After a failure of the flush, the close or the rename the
  // output is as it was; only a failed copy can leave it partly written.
  Status<SystemError> commit(RunEnd end = RunEnd::goes_on);

  // The same, but where the output holds exactly the bytes written already, it is left as it
  // was, its time too, so that build tools see it unchanged. True where it was replaced.
  Result<bool, SystemError> commit_if_changed(RunEnd end = RunEnd::goes_on);

 private:
  OutputFile(FilePtr stream, NativeString target, NativeString temporary);
  // The output itself, written in place.
  static Result<OutputFile, SystemError> open_in_place(const NativeChar* path, OpenMode mode);
  // Flushes and closes the stream.
  Status<SystemError> close_stream();
  // Puts the temporary file, if there is one, in the output's place.
  Status<SystemError> replace(RunEnd end);

  FilePtr stream_;
  NativeString target_;     // the file to replace
  NativeString temporary_;  // empty when the output itself is written
};

// Replaces the file with this text, in text mode, unless it holds that text already: a file that
// build tools see unchanged is left as it was, its time too. True where it was written.
Result<bool, SystemError> replace_if_changed(const NativeChar* path, std::string_view text);

// Whether two paths name one existing file, through links: the same device and file number,
// or on Windows the same volume and file index.
bool same_file(const NativeChar* a, const NativeChar* b);

// Whether two paths name one file, existing or not: one file as same_file says, or one path once
// each is made absolute with its dots and the links of its folders resolved; on Windows, where
// names differ in case only, one file too. A program asks it before it writes two files.
bool same_path(const NativeChar* a, const NativeChar* b);

}  // namespace bmp2epd
