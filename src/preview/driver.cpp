#include "preview/driver.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

#include "platform/console.h"
#include "platform/output_file.h"
#include "preview/c_source_reader.h"
#include "preview/preview_bmp.h"

namespace bmp2epd {

namespace {

constexpr int exit_success = 0;
constexpr int exit_failure = 1;

constexpr std::string_view reading_the_source = "reading the C source";

// 0, or the errno of the first failure among the write, the flush, the close and the
// replacement of the old file.
int write_whole_file(OutputFile& file, std::span<const std::uint8_t> bytes) {
  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) == bytes.size();
  return file.commit(written ? 0 : failure_errno());
}

int preview(const NativeChar* source_native, const NativeChar* preview_native) {
  const std::string source_path = to_8bit(source_native);

  std::printf("Reading C source: %s\n", source_path.c_str());
  errno = 0;
  const FilePtr source(open_native(source_native, OpenMode::read_binary));
  if (!source) {
    print_errno_line(failure_errno(), reading_the_source, source_path);
    return exit_failure;
  }
  // Read piece by piece to its end, which also serves pipes and refuses folders.
  const auto reading = read_c_source(source.get());
  if (reading.read_error != 0) {
    print_errno_line(reading.read_error, reading_the_source, source_path);
    return exit_failure;
  }
  if (!reading.planes) {
    std::printf("Error in \"%s\" at line %" PRId64 ": %s\n", source_path.c_str(),
                reading.error.line, reading.error.message.c_str());
    return exit_failure;
  }
  // Replacing the source with its own preview would lose it for good.
  if (same_file(source_native, preview_native)) {
    std::printf("Error: the preview file is the C source: \"%s\"\n",
                to_8bit(preview_native).c_str());
    return exit_failure;
  }
  return draw_preview(*reading.planes, preview_native);
}

}  // namespace

int draw_preview(const SourcePlanes& planes, const NativeChar* preview_native) {
  const std::string preview_path = to_8bit(preview_native);
  const auto drawn = make_preview(planes);
  if (!drawn) {
    std::printf("Error: %d x %d pixels are too many for a BMP file\n", planes.width, planes.height);
    return exit_failure;
  }
  std::printf("%d x %d pixels\n", planes.width, planes.height);
  std::printf("white:    %" PRIu64 "\n", drawn->counts.white);
  std::printf("mid grey: %" PRIu64 "\n", drawn->counts.mid_grey);
  std::printf("dark:     %" PRIu64 "\n", drawn->counts.dark);
  std::printf("red:      %" PRIu64 "\n", drawn->counts.red);

  errno = 0;
  auto output = OutputFile::open(preview_native, OpenMode::write_binary);
  if (!output) {
    print_errno_line(errno, "opening the preview file", preview_path);
    return exit_failure;
  }
  if (const int error = write_whole_file(*output, drawn->bmp); error != 0) {
    print_errno_line(error, "writing the preview file", preview_path);
    return exit_failure;
  }
  std::printf("Wrote \"%s\" as the preview bitmap.\n", preview_path.c_str());
  return exit_success;
}

void print_preview_usage(NativeStringView program_name) {
  std::printf("Usage:\n");
  std::printf("  %s [grey2bpp_and_red1bpp] [preview]\n", to_8bit(program_name).c_str());
  std::printf("  [grey2bpp_and_red1bpp] is C source written by bmp2epd\n");
  std::printf("  [preview] is 24-bit BMP of what the panel shows\n");
}

int run_preview(std::span<const NativeChar* const> args) {
  // exec may pass no arguments at all, not even a program name.
  const NativeStringView program = args.empty() ? NativeStringView() : NativeStringView(args[0]);
  if (args.size() != 3) {
    print_preview_usage(program);
    return exit_failure;
  }
  // The source's text, its planes and the preview each take memory in proportion to the picture.
  try {
    return preview(args[1], args[2]);
  } catch (const std::bad_alloc&) {
    std::printf("Error: not enough memory for this picture\n");
    return exit_failure;
  }
}

}  // namespace bmp2epd
