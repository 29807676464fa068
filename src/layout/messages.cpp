/*
 * Turns the outcomes of a run into lines of text on the one stream that Console is given, which it
 * neither opens nor closes. Paths arrive as native string views and go through PrintedText first;
 * its length and pointer then feed "%.*s", so the printing doesn't rely on a terminator. The
 * methods keep no state between calls, so the order of the lines is the caller's.
 */
#include "layout/messages.h"

#include <algorithm>
#include <cinttypes>

namespace bmp2epd::layout {

namespace {

// The phrase stands between the system's error text and the quoted path, so it is lower case and
// has no punctuation of its own. With no default case, compilers that check switches over enums
// can point out a Doing without a phrase.
const char* doing_text(Doing doing) {
  switch (doing) {
    case Doing::opening_the_layout: return "opening the layout file";
    case Doing::writing_the_layout: return "writing the layout file";
    case Doing::opening_the_unit: return "opening the unit";
    case Doing::writing_the_unit: return "writing the unit";
    case Doing::writing_the_header: return "writing the header";
  }
  // Reached only by a value that is none of the enumerators.
  return "";
}

}  // namespace

void Console::usage(NativeStringView program_name) const {
  const PrintedText program(program_name);
  std::fprintf(out_, "Usage:\n");
  std::fprintf(out_, "  %.*s [options] LAYOUT PLANES OUT\n", program.size(), program.data());
  std::fprintf(out_, "  LAYOUT is %s\n", layout_choices().c_str());
  std::fprintf(out_, "  PLANES is C source written by bmp2epd\n");
  std::fprintf(out_,
               "  OUT is C source of the picture in LAYOUT; with --header FILE, the unit that "
               "FILE declares\n");
  std::fprintf(out_, "  --help shows the options\n");
}

// Ends the text with exactly one added newline unless it already has one: "a" and "a\n" print
// alike, and an empty text prints a blank line. The empty test must come first, as back() on an
// empty string is undefined.
void Console::text(const std::string& text) const {
  std::fprintf(out_, "%s%s", text.c_str(), !text.empty() && text.back() == '\n' ? "" : "\n");
}

void Console::refused(const std::string& why) const {
  std::fprintf(out_, "Error: %s\n", why.c_str());
}

void Console::layout_is_source(NativeStringView layout_path, bool unit) const {
  const PrintedText layout(layout_path);
  std::fprintf(out_, "Error: the %s is the C source: \"%.*s\"\n", unit ? "unit" : "layout file",
               layout.size(), layout.data());
}

void Console::header_is_source(NativeStringView header_path) const {
  const PrintedText header(header_path);
  std::fprintf(out_, "Error: the header is the C source: \"%.*s\"\n", header.size(), header.data());
}

void Console::header_is_unit(NativeStringView header_path) const {
  const PrintedText header(header_path);
  std::fprintf(out_, "Error: the header is OUT, the unit: \"%.*s\"\n", header.size(),
               header.data());
}

// The picture's size is the one after turning: an 800 x 480 picture turned by 90 degrees is
// reported as 480 x 800.
void Console::wrong_size(const LibraryLayout& layout, const PanelSize& panel) const {
  std::fprintf(out_,
               "Error: the picture is %" PRId64 " x %" PRId64 " pixels, not the panel's %" PRId64
               " x %" PRId64 "\n",
               layout.width(), layout.height(), panel.width, panel.height);
}

void Console::wrote_header(NativeStringView header_path, bool written) const {
  const PrintedText header(header_path);
  if (written) {
    std::fprintf(out_, "Wrote the header \"%.*s\".\n", header.size(), header.data());
  } else {
    std::fprintf(out_, "Kept the header \"%.*s\": its text is the same.\n", header.size(),
                 header.data());
  }
}

void Console::wrote_layout(NativeStringView layout_path, const LibraryLayout& layout,
                           const LayoutOptions& options, const UnitBytes& bytes,
                           bool written) const {
  const PrintedText shown(layout_path);
  // One compressed array is enough for the summary to say so; the list below tells which arrays
  // were kept as they are.
  const bool compressed =
      std::any_of(bytes.begin(), bytes.end(), [](const ArrayBytes& a) { return a.compressed; });
  std::string arrays;
  for (const ArrayBytes& array : bytes) {
    if (!arrays.empty()) arrays += ", ";
    arrays += array.name + " " + std::to_string(array.flash) + " bytes";
    // With flash 1200, rows 5000 and index 200 this gives "1200 bytes of 5000 (1000 of rows, 200
    // of index)": flash counts the index too, so it is subtracted to get the rows' share.
    if (array.compressed) {
      arrays += " of " + std::to_string(array.rows) + " (" +
                std::to_string(array.flash - array.index) + " of rows, " +
                std::to_string(array.index) + " of index)";
    } else if (!array.kept_why.empty()) {
      // A reason is present only where compression was asked for and this array stayed raw;
      // otherwise its size stands alone.
      arrays += " (kept as they are: " + array.kept_why + ")";
    }
  }
  std::fprintf(out_, "%s \"%.*s\"%s: %" PRId64 " x %" PRId64 " pixels in the %s layout%s: %s.\n",
               written ? "Wrote" : "Kept", shown.size(), shown.data(),
               written ? "" : ", whose text is the same", layout.width(), layout.height(),
               layout_name(options.kind), compressed ? ", its rows compressed" : "",
               arrays.c_str());
}

void Console::decoder_is(NativeStringView decoder) const {
  const std::string first =
      "Its rows are read through bmp2epd_unpack.c, which the firmware "
      "compiles once (" +
      std::to_string(decoder_code_bytes_atmega2560) + " bytes of code on an ATmega2560, " +
      std::to_string(decoder_code_bytes_cortex_m3) + " on a Cortex-M3): ";
  // With no path to quote, the line names the installed directory instead.
  if (decoder.empty()) {
    std::fprintf(out_, "%sbmp2epd installs it in share/bmp2epd/firmware.\n", first.c_str());
    return;
  }
  const PrintedText shown(decoder);
  std::fprintf(out_, "%s\"%.*s\".\n", first.c_str(), shown.size(), shown.data());
}

// The error number is a parameter rather than read from errno here, since calls made after the
// failure may have changed errno.
void Console::errno_line(int error_number, Doing doing, NativeStringView path) const {
  print_errno_line(out_, error_number, doing_text(doing), path);
}

void Console::out_of_memory() const { print_out_of_memory(out_); }

}  // namespace bmp2epd::layout
