#include "preview/driver.h"

#include <new>
#include <optional>
#include <span>
#include <string>

#include "c_source/layout_reader.h"
#include "c_source/reader.h"
#include "platform/output_file.h"
#include "preview/messages.h"
#include "preview/preview_bmp.h"
#include "preview/preview_png.h"
#include "shared/planes_input.h"

namespace bmp2epd {

namespace {

using preview::Doing;

constexpr int exit_success = 0;
constexpr int exit_failure = 1;

// A layout file is read whole: this much text is more than any panel's layout takes.
constexpr std::uint64_t most_layout_text = std::uint64_t{1} << 30;

// The text of a file, where it is a regular file of at most most_layout_text bytes.
std::optional<std::string> small_file_text(const NativeChar* path) {
  auto file = open_file(path, OpenMode::read_binary);
  if (!file) return std::nullopt;
  const auto size = stream_size(file->get());
  if (!size || *size > most_layout_text || !seek_to(file->get(), 0)) return std::nullopt;
  std::string text(static_cast<std::size_t>(*size), '\0');
  const auto got = read_up_to(file->get(), std::span(text.data(), text.size()));
  if (!got || *got != text.size()) return std::nullopt;
  return text;
}

// A file that bmp2epd-layout wrote in one piece, drawn as its panel shows it; nothing where the
// file is no such file, and the planes' reader's fault stands.
std::optional<int> preview_layout(const NativeChar* source_path, const NativeChar* preview_path,
                                  const preview::Console& console) {
  const auto text = small_file_text(source_path);
  if (!text || !looks_like_a_layout_file(*text)) return std::nullopt;
  const auto layout = read_layout_source(*text);
  if (!layout) {
    print_source_failure(console.stream(), source_path, layout.error());
    return exit_failure;
  }
  console.layout_file(layout->kind, layout->ink);
  if (same_file(source_path, preview_path)) {
    console.preview_is_source(preview_path);
    return exit_failure;
  }
  return draw_preview(planes_as_the_panel_shows(*layout), preview_path, console.stream());
}

int preview_source(const NativeChar* source_path, const NativeChar* preview_path,
                   const preview::Console& console) {
  print_reading_source(console.stream(), source_path);
  const auto planes = read_c_source_file(source_path);
  if (!planes) {
    // A file that is not bmp2epd's may be bmp2epd-layout's.
    if (planes.error().reason == SourceFault::Reason::not_such_a_source) {
      if (const auto status = preview_layout(source_path, preview_path, console)) return *status;
    }
    print_source_failure(console.stream(), source_path, planes.error());
    return exit_failure;
  }
  // Replacing the source with its own preview would lose it for good.
  if (same_file(source_path, preview_path)) {
    console.preview_is_source(preview_path);
    return exit_failure;
  }
  return draw_preview(*planes, preview_path, console.stream());
}

}  // namespace

int draw_preview(const SourcePlanes& planes, const NativeChar* preview_path,
                 std::FILE* console_file) {
  const preview::Console console(console_file);
  const bool png = names_a_png(preview_path);
  if (png ? !fits_a_png(planes) : !fits_a_bmp(planes)) {
    console.too_large(planes.width, planes.height);
    return exit_failure;
  }
  console.size_and_counts(planes.width, planes.height, count_classes(planes));
  auto output = OutputFile::open(preview_path, OpenMode::write_binary);
  if (!output) {
    console.errno_line(output.error().error_number, Doing::opening_the_preview, preview_path);
    return exit_failure;
  }
  Status<SystemError> written =
      png ? write_preview_png(output->stream(), planes) : write_preview(output->stream(), planes);
  if (written) written = output->commit(RunEnd::finished);
  if (!written) {
    console.errno_line(written.error().error_number, Doing::writing_the_preview, preview_path);
    return exit_failure;
  }
  console.wrote_preview(preview_path);
  return exit_success;
}

int run_preview(std::span<const NativeChar* const> args, std::FILE* console_file) {
  const preview::Console console(console_file);
  // exec may pass no arguments at all, not even a program name.
  const NativeStringView program = args.empty() ? NativeStringView() : NativeStringView(args[0]);
  if (args.size() != 3) {
    console.usage(program);
    return exit_failure;
  }
  // The planes take memory in proportion to the picture.
  try {
    return preview_source(args[1], args[2], console);
  } catch (const std::bad_alloc&) {
    console.out_of_memory();
    return exit_failure;
  }
}

}  // namespace bmp2epd
