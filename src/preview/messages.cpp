/*
 * Formats the preview tool's console lines and writes them to the one stream that Console holds.
 * The methods keep no state between calls and decide no exit status: the caller picks the message
 * and then returns its own status. Paths and program names go through PrintedText before they are
 * printed, while system errors and memory exhaustion are passed on to shared printing functions.
 */
#include "preview/messages.h"

#include <algorithm>
#include <cinttypes>
#include <string>

#include "planes/layout_pixels.h"

namespace bmp2epd::preview {

namespace {

// The switch has no default, so a compiler can warn when a new Doing lacks its text; the empty
// string covers values outside the enum.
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
  // %.*s takes the length first and then the text, so the text needs no terminating null.
  std::fprintf(out_, "  %.*s [--for PANEL] [--palette COLOURS] [grey2bpp_and_red1bpp] [preview]\n",
               program.size(), program.data());
  std::fprintf(out_,
               "  [grey2bpp_and_red1bpp] is C source written by bmp2epd, or by bmp2epd-layout "
               "in one file\n");
  std::fprintf(out_,
               "  [preview] is a 24-bit BMP of what the panel shows, or a PNG where its name "
               "ends in .png\n");
}

void Console::help(NativeStringView program_name) const {
  // The usage lines come first, so a change to them shows in the help too.
  usage(program_name);
  std::fprintf(out_, "Options:\n");
  std::fprintf(out_,
               "  --for PANEL        the panel that bmp2epd-prepare prepared the planes "
               "for: planes (the default), bwr, bw or grey4\n");
  std::fprintf(out_,
               "  --palette COLOURS  the colours that the panel really shows, every one of "
               "them, such as white=#e8e4d8,black=#262626,red=#b4302c\n");
}

void Console::refused(const std::string& why) const {
  // The reason is an argument and not the format, so a percent sign in it prints as it is.
  std::fprintf(out_, "Error: %s\n", why.c_str());
}

void Console::drawn_for(LayoutKind panel) const {
  std::fprintf(out_, "Drawn as the %s panel shows the planes.\n", layout_name(panel));
}

void Console::panel_is_the_layouts(LayoutKind asked, LayoutKind layout) const {
  std::fprintf(out_, "Error: --for %s: the file is for the %s panel, which it is drawn for\n",
               layout_name(asked), layout_name(layout));
}

void Console::layout_file(LayoutKind kind, int ink, bool unit, bool compressed) const {
  // The sentence grows by optional parts: a compressed unit named bwr, with an ink bit and ink 1,
  // gives "A bwr unit, ink 1, its rows compressed: drawn as the panel shows it."
  std::string what = std::string("A ") + layout_name(kind) + (unit ? " unit" : " layout file");
  if (has_ink_bit(kind)) what += ", ink " + std::to_string(ink);
  if (compressed) what += ", its rows compressed";
  std::fprintf(out_, "%s: drawn as the panel shows it.\n", what.c_str());
}

void Console::header_holds_no_picture(NativeStringView header_path,
                                      const std::string& unit_file) const {
  const PrintedText header(header_path);
  // The unit's name is quoted only where the header gave one; an empty name leaves just "its
  // unit".
  const std::string unit = unit_file.empty() ? "its unit" : "its unit \"" + unit_file + "\"";
  std::fprintf(out_,
               "Error: \"%.*s\" is a unit's header: it declares the picture, which %s holds: "
               "give the preview the unit\n",
               header.size(), header.data(), unit.c_str());
}

void Console::preview_is_source(NativeStringView preview_path) const {
  const PrintedText preview(preview_path);
  std::fprintf(out_, "Error: the preview file is the C source: \"%.*s\"\n", preview.size(),
               preview.data());
}

void Console::misnamed_preview(NativeStringView preview_path) const {
  const PrintedText preview(preview_path);
  const std::string extension = extension_of(preview_path);
  // The extension comes without its dot, so the format supplies it.
  std::fprintf(out_,
               "Error: the preview \"%.*s\" is named .%s, but is written as a BMP, or a PNG where "
               "its name ends in .png: name it .bmp or .png\n",
               preview.size(), preview.data(), extension.c_str());
}

void Console::too_large(std::int32_t width, std::int32_t height) const {
  std::fprintf(out_, "Error: %d x %d pixels are too many for a BMP file\n", width, height);
}

void Console::size_and_counts(std::int32_t width, std::int32_t height,
                              const ClassCounts& counts) const {
  std::fprintf(out_, "%d x %d pixels\n", width, height);
  // The labels are padded by hand to ten characters, the length of "mid grey: ", so a longer label
  // means padding all four again.
  std::fprintf(out_, "white:    %" PRIu64 "\n", counts.white);
  std::fprintf(out_, "mid grey: %" PRIu64 "\n", counts.mid_grey);
  std::fprintf(out_, "dark:     %" PRIu64 "\n", counts.dark);
  std::fprintf(out_, "red:      %" PRIu64 "\n", counts.red);
}

// counts[i] belongs to colours[i], so both must keep the palette's order. The array has room for
// the largest palette; entries past this palette's colours are not printed.
void Console::size_and_colour_counts(std::int32_t width, std::int32_t height,
                                     const Palette& palette, const ColourCounts& counts) const {
  std::fprintf(out_, "%d x %d pixels\n", width, height);
  const auto colours = palette.colours();
  // "light grey:", the counts lined up after the longest name.
  std::size_t longest = 0;
  for (const PanelColour& colour : colours) longest = std::max(longest, colour.name.size());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    std::string label(colours[i].name);
    std::replace(label.begin(), label.end(), '-', ' ');
    label += ':';
    // The 2 is for the colon and at least one space. If "light-grey" is the longest name, at 10
    // characters, each label is 12 wide and "black:" gets six spaces. Swapping hyphens for spaces
    // keeps the lengths, so resize only pads and never cuts.
    label.resize(longest + 2, ' ');
    std::fprintf(out_, "%s%" PRIu64 "\n", label.c_str(), counts[i]);
  }
}

void Console::wrote_preview(NativeStringView preview_path) const {
  const PrintedText preview(preview_path);
  std::fprintf(out_, "Wrote \"%.*s\" as the preview bitmap.\n", preview.size(), preview.data());
}

// The error number is passed in and not read from errno here, since calls made after the failure
// may have changed errno.
void Console::errno_line(int error_number, Doing doing, NativeStringView path) const {
  print_errno_line(out_, error_number, doing_text(doing), path);
}

// Called while std::bad_alloc is being handled, so it builds no string of its own.
void Console::out_of_memory() const { print_out_of_memory(out_); }

}  // namespace bmp2epd::preview
