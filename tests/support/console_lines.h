// Every console line of the programs as the tests expect them, built from their parts, in one
// place. Texts with "\n" line ends; platform_text() gives them as a text-mode console shows them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace test {

// A path as the programs print it: a path's own text, or, for a name that the system's code page
// cannot show, the 8-bit text that the program prints for it.
struct Shown {
  Shown(const std::filesystem::path& path) : text(path.string()) {}  // NOLINT: implicit
  Shown(std::string shown) : text(std::move(shown)) {}               // NOLINT: implicit
  Shown(const char* shown) : text(shown) {}                          // NOLINT: implicit
  std::string text;
};

// bmp2epd
std::string usage();
std::string reading_line(const Shown& input);
std::string header_lines(int width, int height, int bit_count);
std::string depth_line(int bit_count);
// "Error# <errno>: <system's text> <doing>: "<path>""
std::string error_line(int error, const std::string& doing, const Shown& path);
// The errno line for reading the input.
std::string input_error_line(int error, const Shown& input);
// The same for the output file: doing is "opening" or "writing".
std::string output_error_line(int error, const std::string& doing, const Shown& path);
std::string output_is_input_line(const Shown& output);
std::string opened_line(const Shown& output);
std::string success_lines(const Shown& input, const Shown& output, int width, int height);
extern const std::string failed_load;

// bmp2epd-preview
std::string preview_usage();
// The usage and the options, as --help gives them.
std::string preview_help();
// The line for --for with a panel other than the planes'.
std::string preview_drawn_for_line(const std::string& panel);
std::string preview_reading_line(const Shown& source);
std::string source_error_line(int error, const Shown& source);
std::string source_fault_line(const Shown& source, std::int64_t line, const std::string& message);
std::string preview_is_source_line(const Shown& preview);
std::string preview_too_large_line(int width, int height);
// The size line and the four count lines.
std::string preview_count_lines(int width, int height, std::uint64_t white, std::uint64_t mid_grey,
                                std::uint64_t dark, std::uint64_t red);
// The size line and a line for each colour that another panel shows: "light grey: 49458",
// the counts lined up after the longest name.
std::string preview_colour_count_lines(
    int width, int height, const std::vector<std::pair<std::string, std::uint64_t>>& counts);
std::string preview_wrote_line(const Shown& preview);
// The preview's line for a failed file operation on its output: doing is "opening" or
// "writing".
std::string preview_error_line(int error, const std::string& doing, const Shown& path);
extern const std::string preview_out_of_memory;

// bmp2epd-layout
std::string layout_usage();
std::string layout_is_source_line(const Shown& layout);

// A successful run's console text with its last line (the "Wrote" or "Complete." line)
// put in place of another.
std::string with_last_line_replaced(const std::string& output, const std::string& line);

}  // namespace test
