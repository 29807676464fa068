#include "platform/platform.h"

#include <cerrno>
#include <limits>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace bmp2epd {

#ifdef _WIN32

std::FILE* open_native(const NativeChar* path, OpenMode mode) {
  switch (mode) {
    case OpenMode::read_binary: return _wfopen(path, L"rb");
    case OpenMode::write_text: return _wfopen(path, L"wt");
    case OpenMode::write_binary: return _wfopen(path, L"wb");
  }
  return nullptr;
}

std::optional<std::uint64_t> stream_size(std::FILE* file) {
  // long is 32 bits on Windows, so the 64-bit calls are needed past 2 GiB.
  if (_fseeki64(file, 0, SEEK_END) != 0) return std::nullopt;
  const __int64 size = _ftelli64(file);
  if (size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

bool seek_to(std::FILE* file, std::uint64_t offset) {
  return offset <= INT64_MAX && _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

std::string to_8bit(NativeStringView text) { return wide_to_8bit(text); }

LargeBuffer allocate_large_buffer(std::size_t size) {
  return LargeBuffer(static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size)));
}

#else

std::FILE* open_native(const NativeChar* path, OpenMode mode) {
  // POSIX makes no difference between text and binary streams.
  return std::fopen(path, mode == OpenMode::read_binary ? "rb" : "w");
}

std::optional<std::uint64_t> stream_size(std::FILE* file) {
  if (fseeko(file, 0, SEEK_END) != 0) return std::nullopt;
  const off_t size = ftello(file);
  if (size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

bool seek_to(std::FILE* file, std::uint64_t offset) {
  return offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
         fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::string to_8bit(NativeStringView text) { return std::string(text); }

LargeBuffer allocate_large_buffer(std::size_t size) {
  // Whole pages: the kernel copies a read into a page-aligned buffer fastest.
  constexpr std::size_t page = 4096;
  constexpr std::size_t huge_page = std::size_t{2} << 20;
  if (size >= page) {
    const std::size_t alignment = size >= huge_page ? huge_page : page;
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    if (rounded < size) return nullptr;
    LargeBuffer buffer(static_cast<std::uint8_t*>(std::aligned_alloc(alignment, rounded)));
#ifdef __linux__
    // Advice only: failure is harmless.
    if (buffer && alignment == huge_page) madvise(buffer.get(), rounded, MADV_HUGEPAGE);
#endif
    return buffer;
  }
  return LargeBuffer(static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size)));
}

#endif

namespace {
bool is_high_surrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

std::string wide_to_8bit(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (static_cast<std::uint32_t>(c) <= 0xFF) {
      bytes += static_cast<char>(c);
      continue;
    }
    if (is_high_surrogate(c) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) ++i;
    bytes += '?';
  }
  return bytes;
}

}  // namespace bmp2epd
