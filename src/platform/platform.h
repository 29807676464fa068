// The one place where Windows and POSIX differ: how paths and the command line are spelled,
// how a file is opened by its name, and how a stream's size is found (output_file.h: how an
// output is replaced).
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace bmp2epd {

#ifdef _WIN32
// Windows hands the program its command line as UTF-16 text.
using NativeChar = wchar_t;
#else
// POSIX paths are byte strings, passed through untouched.
using NativeChar = char;
#endif
using NativeStringView = std::basic_string_view<NativeChar>;

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

enum class OpenMode { read_binary, write_text, write_binary };

struct FreeDeleter {
  void operator()(void* memory) const noexcept { std::free(memory); }
};
// A block for a band of rows or a plane, uninitialised: whatever reads into it fills every
// byte that is used.
using LargeBuffer = std::unique_ptr<std::uint8_t[], FreeDeleter>;

// Allocates size bytes (at least one), or returns null. A block of a page or more starts on a
// page boundary, where reads into it are fastest; one of 2 MiB or more on a huge-page boundary,
// and on Linux it is advised for huge pages, which take a fresh block's page faults 512 at a
// time.
LargeBuffer allocate_large_buffer(std::size_t size);

// The errno of a call that has just failed, or EIO where it failed without setting errno (a
// stream's error flag, a short write), so that a failure is never reported as error 0.
inline int failure_errno() { return errno != 0 ? errno : EIO; }

// Opens a file by its native name; on failure returns null and leaves errno set.
std::FILE* open_native(const NativeChar* path, OpenMode mode);

// The stream's size in bytes, from its start; leaves the position at the end.
std::optional<std::uint64_t> stream_size(std::FILE* file);

// Moves to a byte offset from the stream's start, beyond 2 GiB too; false on failure.
bool seek_to(std::FILE* file, std::uint64_t offset);

// The 8-bit text for wide-character text, as the C runtime writes it in its default locale:
// each character up to U+00FF becomes the byte of the same value, every other one "?".
// A UTF-16 surrogate pair is one character.
std::string wide_to_8bit(std::wstring_view text);

// The 8-bit text for a native string: wide_to_8bit on Windows; elsewhere the bytes pass through.
std::string to_8bit(NativeStringView text);

}  // namespace bmp2epd
