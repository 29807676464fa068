/*
 * Assembles the exact console text that a test expects, by joining fixed wording with the run's
 * paths, numbers and errors. Small functions give single lines, and the usage and success texts
 * are joined from them, so a wording is changed in one place. Lines that carry an errno go through
 * error_line, with the callers supplying the words for what was being done. The texts carry their
 * own final newline, so they can be joined in the order in which the program prints them.
 */
#include "support/console_lines.h"

#include <cstring>

#include "support/tool_runner.h"

namespace test {

// The program's name is asked for at run time, and the in-process runs pass the same name as their
// first argument.
std::string usage() {
  return "Usage:\n  " + tool_program_name() +
         " [infile] [grey2bpp_and_red1bpp]\n"
         "  [infile] is 24-bit BMP\n"
         "  [grey2bpp_and_red1bpp] is C source for Gray 2BPP and Red 1BPP packed source\n";
}

std::string reading_line(const Shown& input) {
  return "Reading input bitmap: " + input.text + "\n";
}

std::string header_lines(int width, int height, int bit_count) {
  return "biWidth = " + std::to_string(width) + "\nbiHeight = " + std::to_string(height) +
         "\nbiBitCount = " + std::to_string(bit_count) + "\n";
}

// The doubled spaces belong to the expected text: evening them out would break an exact
// comparison.
std::string depth_line(int bit_count) {
  return "This  program  can  only  process  24  bit  BMPs, the  input  BMP  is  " +
         std::to_string(bit_count) + "\n";
}

// The system's wording comes from strerror in the test process, so it follows the platform instead
// of being fixed here. On Linux, error 2 for reading a.bmp gives: Error# 2: No such file or
// directory reading the BMP in: "a.bmp".
std::string error_line(int error, const std::string& doing, const Shown& path) {
  return "Error# " + std::to_string(error) + ": " + std::strerror(error) + " " + doing + ": \"" +
         path.text + "\"\n";
}

std::string input_error_line(int error, const Shown& input) {
  return error_line(error, "reading the BMP in", input);
}

// Only the verb comes from the caller: "opening" becomes "opening the 2bpp grey + 1bpp red output
// file".
std::string output_error_line(int error, const std::string& doing, const Shown& path) {
  return error_line(error, doing + " the 2bpp grey + 1bpp red output file", path);
}

std::string output_is_input_line(const Shown& output) {
  return "Error: the 2bpp grey + 1bpp red output file is the input BMP: \"" + output.text + "\"\n";
}

std::string opened_line(const Shown& output) {
  return "Opened \"" + output.text + "\" as the 2bpp grey + 1bpp red output file.\n";
}

// The order is that of a run: the input is named before its header is shown, and the output is
// opened after that. The depth is fixed at 24, so a test of another depth has to join its own
// lines.
std::string success_lines(const Shown& input, const Shown& output, int width, int height) {
  return reading_line(input) + header_lines(width, height, 24) + opened_line(output) +
         "Complete.\n";
}

// The header's extern declaration gives this constant external linkage; without it, a const at
// namespace scope would be private to its source file.
const std::string failed_load = "Error reading/processing the BMP.\n";

std::string preview_usage() {
  return "Usage:\n  " + preview_program_name() +
         " [--for PANEL] [--palette COLOURS] [grey2bpp_and_red1bpp] [preview]\n"
         "  [grey2bpp_and_red1bpp] is C source written by bmp2epd, or by bmp2epd-layout in one "
         "file\n"
         "  [preview] is a 24-bit BMP of what the panel shows, or a PNG where its name ends in "
         ".png\n";
}

std::string preview_help() {
  return preview_usage() +
         "Options:\n"
         "  --for PANEL        the panel that bmp2epd-prepare prepared the planes for: planes "
         "(the default), bwr, bw or grey4\n"
         "  --palette COLOURS  the colours that the panel really shows, every one of them, such "
         "as white=#e8e4d8,black=#262626,red=#b4302c\n";
}

std::string preview_drawn_for_line(const std::string& panel) {
  return "Drawn as the " + panel + " panel shows the planes.\n";
}

std::string preview_reading_line(const Shown& source) {
  return "Reading C source: " + source.text + "\n";
}

std::string source_error_line(int error, const Shown& source) {
  return error_line(error, "reading the C source", source);
}

std::string source_fault_line(const Shown& source, std::int64_t line, const std::string& message) {
  return "Error in \"" + source.text + "\" at line " + std::to_string(line) + ": " + message + "\n";
}

std::string preview_is_source_line(const Shown& preview) {
  return "Error: the preview file is the C source: \"" + preview.text + "\"\n";
}

std::string preview_too_large_line(int width, int height) {
  return "Error: " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels are too many for a BMP file\n";
}

// Each label is padded by hand to ten characters, the length of "mid grey: ", so that the counts
// start in one column. A longer label would need all four padded again.
std::string preview_count_lines(int width, int height, std::uint64_t white, std::uint64_t mid_grey,
                                std::uint64_t dark, std::uint64_t red) {
  return std::to_string(width) + " x " + std::to_string(height) +
         " pixels\nwhite:    " + std::to_string(white) + "\nmid grey: " + std::to_string(mid_grey) +
         "\ndark:     " + std::to_string(dark) + "\nred:      " + std::to_string(red) + "\n";
}

// The padding is worked out here because the names vary. The colours keep the order of counts, and
// an empty list leaves the size line alone.
std::string preview_colour_count_lines(
    int width, int height, const std::vector<std::pair<std::string, std::uint64_t>>& counts) {
  std::size_t longest = 0;
  for (const auto& [name, count] : counts) longest = std::max(longest, name.size());
  std::string lines = std::to_string(width) + " x " + std::to_string(height) + " pixels\n";
  for (const auto& [name, count] : counts) {
    // One space follows the longest name's colon and shorter names get more: beside "light grey"
    // (10 letters), "white" (5) gets 10 + 1 - 5 = 6 spaces. As longest is at least each name's
    // size, the unsigned subtraction cannot wrap.
    lines +=
        name + ":" + std::string(longest + 1 - name.size(), ' ') + std::to_string(count) + "\n";
  }
  return lines;
}

std::string preview_wrote_line(const Shown& preview) {
  return "Wrote \"" + preview.text + "\" as the preview bitmap.\n";
}

std::string preview_error_line(int error, const std::string& doing, const Shown& path) {
  return error_line(error, doing + " the preview file", path);
}

const std::string preview_out_of_memory = "Error: not enough memory for this picture\n";

std::string layout_usage() {
  return "Usage:\n  " + layout_program_name() +
         " [options] LAYOUT PLANES OUT\n"
         "  LAYOUT is planes (bmp2epd's two planes), bwr (a black and a red plane), bw (a black "
         "plane) or grey4 (2 bits a pixel)\n"
         "  PLANES is C source written by bmp2epd\n"
         "  OUT is C source of the picture in LAYOUT; with --header FILE, the unit that FILE "
         "declares\n"
         "  --help shows the options\n";
}

std::string layout_is_source_line(const Shown& layout) {
  return "Error: the layout file is the C source: \"" + layout.text + "\"\n";
}

// Expects output to end in a newline, and line to bring its own.
std::string with_last_line_replaced(const std::string& output, const std::string& line) {
  // The search starts one character before the final newline, so it finds the end of the line
  // before the last. For "a\nb\n" it starts at index 2 and finds index 1, which keeps "a\n". With
  // a single line it finds nothing, and npos + 1 wraps to 0, so the whole text is replaced.
  const auto last = output.rfind('\n', output.size() - 2);
  return output.substr(0, last + 1) + line;
}

}  // namespace test
