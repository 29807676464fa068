// Files and memory on Windows: files are opened by their wide-character names.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/system_call.h"

namespace bmp2epd {

Result<FilePtr, SystemError> open_file(const NativeChar* path, OpenMode mode) {
  // Indexed by the value of OpenMode, so the order must stay that of the enum: read_binary,
  // write_text, write_binary.
  const wchar_t* modes[] = {L"rb", L"wt", L"wb"};
  errno = 0;
  FilePtr file(_wfopen(path, modes[static_cast<int>(mode)]));
  if (!file) return SystemError{failure_errno()};
  return file;
}

std::optional<std::uint64_t> stream_size(std::FILE* file) {
  // long is 32 bits on Windows, so the 64-bit calls are needed past 2 GiB.
  if (_fseeki64(file, 0, SEEK_END) != 0) return std::nullopt;
  const __int64 size = _ftelli64(file);
  // _ftelli64 returns -1 on failure, which must not reach the unsigned cast.
  if (size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

bool seek_to(std::FILE* file, std::uint64_t offset) {
  // An offset above INT64_MAX would turn negative in the cast, so it is refused before the seek.
  return offset <= INT64_MAX && _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

std::string to_8bit(NativeStringView text) { return wide_to_8bit(text); }

std::optional<NativeString> running_program_path() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // When the path does not fit, GetModuleFileNameW fills the buffer and returns the buffer's size,
  // so a length that reaches it means a cut path.
  if (length == 0 || length >= path.size()) return std::nullopt;
  path.resize(length);
  return path;
}

NativeStringView file_name_of(NativeStringView path) {
  // A drive's letter ends a folder part too: "C:name".
  const auto folder_end = path.find_last_of(L"\\/:");
  // "C:\pictures\a.bmp" gives "a.bmp"; a path with none of the three separators comes back whole.
  if (folder_end != NativeStringView::npos) path.remove_prefix(folder_end + 1);
  return path;
}

std::string native_to_utf8(NativeStringView text) {
  // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return {};
  // The conversion runs twice: with no output buffer it only returns the bytes needed, then it
  // fills a string of that size. As the length is passed, no terminator is counted or written.
  const int size = static_cast<int>(text.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

NativeString utf8_to_native(std::string_view text) {
  // The same two passes as native_to_utf8, with the same early answer, since a length of 0 is an
  // error here too.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  NativeString wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), units);
  return wide;
}

// text_ views converted_, so converted_ must stay declared before it: members are initialised in
// the order of their declaration.
PrintedText::PrintedText(NativeStringView text)
    : converted_(wide_to_8bit(text)), text_(converted_) {}

// A size of 0 still asks for one byte, and nothrow makes a failed allocation a null buffer instead
// of an exception.
LargeBuffer allocate_large_buffer(std::size_t size) {
  constexpr std::align_val_t alignment{alignof(std::max_align_t)};
  return LargeBuffer(
      static_cast<std::uint8_t*>(::operator new[](size == 0 ? 1 : size, alignment, std::nothrow)),
      {alignment});
}

}  // namespace bmp2epd
