// Files and memory on POSIX systems.
#include <cstddef>
#include <limits>
#include <string>

#include "platform/platform.h"
#include "platform/system_call.h"

#include <unistd.h>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace bmp2epd {

Result<FilePtr, SystemError> open_file(const NativeChar* path, OpenMode mode) {
  // Cleared so that failure_errno() cannot pick up what an earlier call left behind.
  errno = 0;
  // POSIX makes no difference between text and binary streams.
  FilePtr file(std::fopen(path, mode == OpenMode::read_binary ? "rb" : "w"));
  if (!file) return SystemError{failure_errno()};
  return file;
}

std::optional<std::uint64_t> stream_size(std::FILE* file) {
  if (fseeko(file, 0, SEEK_END) != 0) return std::nullopt;
  const off_t size = ftello(file);
  // ftello reports failure as -1, which the cast below would turn into an enormous size.
  if (size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

bool seek_to(std::FILE* file, std::uint64_t offset) {
  // The range is tested before the cast, since an offset past off_t's maximum would not survive
  // it.
  return offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
         fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::string to_8bit(NativeStringView text) { return std::string(text); }

std::optional<NativeString> running_program_path() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path without saying so and adds no terminator. A result that fills all
  // 4096 bytes may therefore be cut and is given up.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return std::nullopt;
  path.resize(static_cast<std::size_t>(length));
  return path;
}

NativeStringView file_name_of(NativeStringView path) {
  // A path without a slash comes back whole, and one that ends in a slash gives an empty name.
  const auto folder_end = path.rfind('/');
  if (folder_end != NativeStringView::npos) path.remove_prefix(folder_end + 1);
  return path;
}

std::string native_to_utf8(NativeStringView text) { return std::string(text); }
NativeString utf8_to_native(std::string_view text) { return NativeString(text); }

// Only a view is kept, so the caller's text must outlive this object.
PrintedText::PrintedText(NativeStringView text) : text_(text) {}

LargeBuffer allocate_large_buffer(std::size_t size) {
  // Whole pages: the kernel copies a read into a page-aligned buffer fastest.
  constexpr std::size_t page = 4096;
  constexpr std::size_t huge_page = std::size_t{2} << 20;
  const std::size_t alignment = size >= huge_page ? huge_page
                                : size >= page    ? page
                                                  : alignof(std::max_align_t);
  // Rounds up to a multiple of the alignment: 5000 bytes become 8192, and 3 MiB become 4 MiB. Zero
  // becomes one byte.
  const std::size_t rounded = size == 0 ? 1 : (size + alignment - 1) / alignment * alignment;
  // Near the top of size_t the sum above wraps round and gives a smaller number; the request then
  // fails as one for too much memory does.
  if (rounded < size) return LargeBuffer(nullptr, {std::align_val_t{alignment}});
  auto* memory = static_cast<std::uint8_t*>(
      ::operator new[](rounded, std::align_val_t{alignment}, std::nothrow));
#ifdef __linux__
  // Advice only: failure is harmless.
  if (memory != nullptr && alignment == huge_page) madvise(memory, rounded, MADV_HUGEPAGE);
#endif
  // The deleter carries the alignment because operator delete[] must be given the same one as
  // operator new[].
  return LargeBuffer(memory, {std::align_val_t{alignment}});
}

}  // namespace bmp2epd
