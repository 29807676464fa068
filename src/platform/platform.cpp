// What both systems do alike: stream reads and writes through the C library, and the 8-bit text
// of wide-character names.
#include "platform/platform.h"

#include <cstring>

#include "platform/system_call.h"

namespace bmp2epd {

// The counts are compared first, so an empty span succeeds at once. After a short count, ferror
// tells a failing read from the file's end, which leaves error_number at 0.
Status<Failure<ReadShort>> read_exactly(std::FILE* file, std::span<std::uint8_t> bytes) {
  errno = 0;
  if (std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size()) return {};
  if (std::ferror(file)) return Failure<ReadShort>{ReadShort::failed, failure_errno()};
  return Failure<ReadShort>{ReadShort::ended_early};
}

Result<std::size_t, SystemError> read_up_to(std::FILE* file, std::span<char> bytes) {
  errno = 0;
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  // A short count alone is no failure: with 10 bytes left and room for 100, this returns 10, and
  // at the file's end 0.
  if (got < bytes.size() && std::ferror(file)) return SystemError{failure_errno()};
  return got;
}

Status<SystemError> write_all(std::FILE* file, std::span<const char> bytes) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) return {};
  return SystemError{failure_errno()};
}

Status<SystemError> write_all(std::FILE* file, std::span<const std::uint8_t> bytes) {
  // The cast to const char* picks the overload above; a span of uint8_t would call this one again
  // without end.
  return write_all(file, std::span(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

const char* system_error_text(int error_number) { return std::strerror(error_number); }

std::string extension_of(NativeStringView path) {
  // Looking only in the file name keeps a folder's dot out: "v1.2/readme" has no extension.
  const NativeStringView name = file_name_of(path);
  const auto dot = name.rfind(static_cast<NativeChar>('.'));
  // A leading dot starts a name rather than an extension, so ".profile" gives "", while "a.tar.GZ"
  // gives "gz".
  if (dot == NativeStringView::npos || dot == 0) return "";
  std::string extension;
  for (const NativeChar c : name.substr(dot + 1)) {
    // Where char is signed, a byte from 0x80 up turns into a huge code here, so it still ends as
    // "?" below.
    const auto code = static_cast<char32_t>(c);
    extension += code >= 'A' && code <= 'Z' ? static_cast<char>(code - 'A' + 'a')
                 : code < 0x80              ? static_cast<char>(code)
                                            : '?';
  }
  return extension;
}

void print_errno_line(std::FILE* out, int error_number, const char* doing, NativeStringView path) {
  // Has to live until fprintf returns, which reads the text through its pointer and length.
  const PrintedText shown(path);
  std::fprintf(out, "Error# %d: %s %s: \"%.*s\"\n", error_number, system_error_text(error_number),
               doing, shown.size(), shown.data());
}

void print_out_of_memory(std::FILE* out) {
  std::fprintf(out, "Error: not enough memory for this picture\n");
}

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
    // Skipping the low half makes a pair one "?": D83D DE00 gives a single one. A half without its
    // partner gives one as well.
    if (is_high_surrogate(c) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) ++i;
    bytes += '?';
  }
  return bytes;
}

}  // namespace bmp2epd
