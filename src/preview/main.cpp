// bmp2epd-preview: draws a C source file written by bmp2epd as the panel will show it.
#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <utility>

#include "cli/platform.h"
#include "preview/c_source_reader.h"
#include "preview/preview_bmp.h"

namespace bmp2epd {

namespace {

constexpr int exit_success = 0;
constexpr int exit_failure = 1;

void print_preview_usage(NativeStringView program_name) {
  std::printf("Usage:\n");
  std::printf("  %s [grey2bpp_and_red1bpp] [preview]\n", to_8bit(program_name).c_str());
  std::printf("  [grey2bpp_and_red1bpp] is C source written by bmp2epd\n");
  std::printf("  [preview] is 24-bit BMP of what the panel shows\n");
}

// The whole file, or nothing with errno set where the library set it. Read in pieces until
// its end, which also serves pipes and refuses folders.
std::optional<std::string> read_whole_file(const NativeChar* path) {
  errno = 0;
  const FilePtr file(open_native(path, OpenMode::read_binary));
  if (!file) return std::nullopt;
  std::string text;
  std::array<char, 1 << 16> piece{};
  std::size_t got = 0;
  do {
    got = std::fread(piece.data(), 1, piece.size(), file.get());
    text.append(piece.data(), got);
  } while (got == piece.size());
  if (std::ferror(file.get())) return std::nullopt;
  return text;
}

// 0, or the errno of the first failure among the write, the flush and the close.
int write_whole_file(FilePtr file, std::span<const std::uint8_t> bytes) {
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  return finish_output(std::move(file), written ? 0 : (errno != 0 ? errno : EIO));
}

int run_preview(std::span<const NativeChar* const> args) {
  const NativeStringView program = args.empty() ? NativeStringView() : NativeStringView(args[0]);
  if (args.size() != 3) {
    print_preview_usage(program);
    return exit_failure;
  }
  const std::string source_path = to_8bit(args[1]);
  const std::string preview_path = to_8bit(args[2]);

  std::printf("Reading C source: %s\n", source_path.c_str());
  const auto text = read_whole_file(args[1]);
  if (!text) {
    const int error = errno != 0 ? errno : EIO;
    std::printf("Error# %d: %s reading the C source: \"%s\"\n", error, std::strerror(error),
                source_path.c_str());
    return exit_failure;
  }
  const auto reading = read_c_source(*text);
  if (!reading.planes) {
    std::printf("Error in \"%s\" at line %d: %s\n", source_path.c_str(), reading.error.line,
                reading.error.message.c_str());
    return exit_failure;
  }
  const auto preview = make_preview(*reading.planes);
  if (!preview) {
    std::printf("Error: %d x %d pixels are too many for a BMP file\n", reading.planes->width,
                reading.planes->height);
    return exit_failure;
  }
  std::printf("%d x %d pixels\n", reading.planes->width, reading.planes->height);
  std::printf("white:    %" PRIu64 "\n", preview->counts.white);
  std::printf("mid grey: %" PRIu64 "\n", preview->counts.mid_grey);
  std::printf("dark:     %" PRIu64 "\n", preview->counts.dark);
  std::printf("red:      %" PRIu64 "\n", preview->counts.red);

  FilePtr output(open_native(args[2], OpenMode::write_binary));
  if (!output) {
    const int error = errno;
    std::printf("Error# %d: %s opening the preview file: \"%s\"\n", error, std::strerror(error),
                preview_path.c_str());
    return exit_failure;
  }
  if (const int error = write_whole_file(std::move(output), preview->bmp); error != 0) {
    std::printf("Error# %d: %s writing the preview file: \"%s\"\n", error, std::strerror(error),
                preview_path.c_str());
    return exit_failure;
  }
  std::printf("Wrote \"%s\" as the preview bitmap.\n", preview_path.c_str());
  return exit_success;
}

}  // namespace

}  // namespace bmp2epd

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
  const bmp2epd::NativeChar* const* first = argv;
  // The source's text, its planes and the preview each take memory in proportion to the picture.
  try {
    return bmp2epd::run_preview(std::span(first, static_cast<std::size_t>(argc)));
  } catch (const std::bad_alloc&) {
    std::printf("Error: not enough memory for this picture\n");
    return 1;
  }
}
