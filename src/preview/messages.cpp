/*
 * Formats the preview's console output with fprintf on the stream the Console was given, ignoring
 * fprintf's results. Paths and the program name first go into a PrintedText, whose length and
 * pointer then feed a "%.*s"; system errors and lack of memory go to print_errno_line and
 * print_out_of_memory. No method changes the Console, so the order of the lines is the caller's
 * alone.
 */
#include "preview/messages.h"

#include <cinttypes>

namespace bmp2epd::preview {

namespace {

// With no default label, a compiler can warn of an enumerator that has no text; the return after
// the switch covers a value outside the enumeration.
const char* doing_text(Doing doing) {
  switch (doing) {
    case Doing::opening_the_preview: return "opening the preview file";
    case Doing::writing_the_preview: return "writing the preview file";
  }
  return "";
}

}  // namespace

void Console::usage(NativeStringView program_name) const {
  const PrintedText program(program_name);
  std::fprintf(out_, "Usage:\n");
  std::fprintf(out_, "  %.*s [grey2bpp_and_red1bpp] [preview]\n", program.size(), program.data());
  std::fprintf(out_, "  [grey2bpp_and_red1bpp] is C source written by bmp2epd\n");
  std::fprintf(out_, "  [preview] is 24-bit BMP of what the panel shows\n");
}

void Console::layout_file(LayoutKind kind, int ink) const {
  // The ink is printed only for a kind with an ink bit; for other kinds the argument is ignored.
  if (has_ink_bit(kind)) {
    std::fprintf(out_, "A %s layout file, ink %d: drawn as the panel shows it.\n",
                 layout_name(kind), ink);
  } else {
    std::fprintf(out_, "A %s layout file: drawn as the panel shows it.\n", layout_name(kind));
  }
}

void Console::preview_is_source(NativeStringView preview_path) const {
  const PrintedText preview(preview_path);
  std::fprintf(out_, "Error: the preview file is the C source: \"%.*s\"\n", preview.size(),
               preview.data());
}

void Console::too_large(std::int32_t width, std::int32_t height) const {
  std::fprintf(out_, "Error: %d x %d pixels are too many for a BMP file\n", width, height);
}

void Console::size_and_counts(std::int32_t width, std::int32_t height,
                              const ClassCounts& counts) const {
  std::fprintf(out_, "%d x %d pixels\n", width, height);
  // The labels are padded to ten characters, so that the counts start in one column.
  std::fprintf(out_, "white:    %" PRIu64 "\n", counts.white);
  std::fprintf(out_, "mid grey: %" PRIu64 "\n", counts.mid_grey);
  std::fprintf(out_, "dark:     %" PRIu64 "\n", counts.dark);
  std::fprintf(out_, "red:      %" PRIu64 "\n", counts.red);
}

void Console::wrote_preview(NativeStringView preview_path) const {
  const PrintedText preview(preview_path);
  std::fprintf(out_, "Wrote \"%.*s\" as the preview bitmap.\n", preview.size(), preview.data());
}

void Console::errno_line(int error_number, Doing doing, NativeStringView path) const {
  print_errno_line(out_, error_number, doing_text(doing), path);
}

void Console::out_of_memory() const { print_out_of_memory(out_); }

}  // namespace bmp2epd::preview
