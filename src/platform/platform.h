// The ground floor: paths and the command line in the system's own text, files opened, read
// and written by name, large blocks of memory, and the system's error texts. Where Windows and
// POSIX differ, platform_win32.cpp and platform_posix.cpp each do it their way. output_file.h
// says how an output is replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace bmp2epd {

#ifdef _WIN32
// Windows hands the program its command line as UTF-16 text.
using NativeChar = wchar_t;
#else
// POSIX paths are byte strings, passed through untouched.
using NativeChar = char;
#endif
using NativeString = std::basic_string<NativeChar>;
using NativeStringView = std::basic_string_view<NativeChar>;

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

enum class OpenMode { read_binary, write_text, write_binary };

// How much of a file the programs read or write at a time: enough for the system to move data
// at full speed, little enough that memory does not grow with the file.
inline constexpr std::size_t file_piece_bytes = std::size_t{1} << 20;

// Opens a file by its native name.
Result<FilePtr, SystemError> open_file(const NativeChar* path, OpenMode mode);

// The stream's size in bytes, from its start; leaves the position at the end.
std::optional<std::uint64_t> stream_size(std::FILE* file);

// Moves to a byte offset from the stream's start, beyond 2 GiB too; false on failure.
bool seek_to(std::FILE* file, std::uint64_t offset);

// Why a read did not fill its buffer.
enum class ReadShort {
  ended_early,  // the file ends first: it is shorter than it was, or than it claims
  failed,       // the read failed; error_number says why
};

// Fills bytes from the stream's position.
Status<Failure<ReadShort>> read_exactly(std::FILE* file, std::span<std::uint8_t> bytes);

// Reads up to bytes.size() bytes from the stream's position: how many it got, fewer only at the
// file's end.
Result<std::size_t, SystemError> read_up_to(std::FILE* file, std::span<char> bytes);

// Writes every byte; a short write is a failure.
Status<SystemError> write_all(std::FILE* file, std::span<const char> bytes);
Status<SystemError> write_all(std::FILE* file, std::span<const std::uint8_t> bytes);

// The system's text for an errno value, as its C library gives it.
const char* system_error_text(int error_number);

// A block for a band of rows, a plane or a piece of text. It is not initialised: whatever fills
// it writes every byte that is read. It is freed the way it was allocated.
struct LargeBufferDeleter {
  std::align_val_t alignment;
  void operator()(std::uint8_t* memory) const noexcept { ::operator delete[](memory, alignment); }
};
using LargeBuffer = std::unique_ptr<std::uint8_t[], LargeBufferDeleter>;

// Allocates size bytes (at least one), or returns null. A block of a page or more starts on a
// page boundary, where reads into it are fastest. One of 2 MiB or more starts on a huge-page
// boundary, and on Linux it is advised for huge pages: a fresh block then takes one page fault
// for every 512 pages.
LargeBuffer allocate_large_buffer(std::size_t size);

// The 8-bit text for wide-character text, as the C runtime writes it in its default locale:
// each character up to U+00FF becomes the byte of the same value, every other one "?".
// A UTF-16 surrogate pair is one character.
std::string wide_to_8bit(std::wstring_view text);

// The 8-bit text for a native string: wide_to_8bit on Windows; elsewhere the bytes pass through.
std::string to_8bit(NativeStringView text);

// A path's last part, without its folders: the name that a unit includes its header by, and
// that default names are made of.
NativeStringView file_name_of(NativeStringView path);

// The path of the program that is running, where the system says it.
std::optional<NativeString> running_program_path();

// The extension of a path's file name, without its dot and in lower case (ASCII letters only);
// empty where the name has none.
std::string extension_of(NativeStringView path);

// A native string as UTF-8, and back, for libraries that take UTF-8 text (an option parser): the
// bytes themselves on POSIX; on Windows valid UTF-16 text comes back as it was.
std::string native_to_utf8(NativeStringView text);
NativeString utf8_to_native(std::string_view text);

// A native string's 8-bit text for printing with "%.*s": on POSIX the bytes themselves, so that
// printing a path needs no memory; on Windows its to_8bit() text.
class PrintedText {
 public:
  explicit PrintedText(NativeStringView text);
  int size() const { return static_cast<int>(text_.size()); }
  const char* data() const { return text_.data(); }

 private:
#ifdef _WIN32
  std::string converted_;
#endif
  std::string_view text_;
};

// The line of every program for a failed system call: "Error# <errno>: <system's text>
// <doing>: "<path>"".
void print_errno_line(std::FILE* out, int error_number, const char* doing, NativeStringView path);

// The line of every program that runs out of memory for a picture.
void print_out_of_memory(std::FILE* out);

}  // namespace bmp2epd
