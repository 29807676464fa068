#include "support/console_lines.h"

#include <cstring>

#include "support/tool_runner.h"

namespace test {

std::string usage() {
  return "Usage:\n  " + tool_program_name() +
         " [infile] [grey2bpp_and_red1bpp]\n"
         "  [infile] is 24-bit BMP\n"
         "  [grey2bpp_and_red1bpp] is C source for Gray 2BPP and Red 1BPP packed source\n";
}

std::string reading_line(const std::filesystem::path& input) {
  return "Reading input bitmap: " + input.string() + "\n";
}

std::string header_lines(int width, int height, int bit_count) {
  return "biWidth = " + std::to_string(width) + "\nbiHeight = " + std::to_string(height) +
         "\nbiBitCount = " + std::to_string(bit_count) + "\n";
}

std::string error_line(int error, const std::string& doing, const std::filesystem::path& path) {
  return "Error# " + std::to_string(error) + ": " + std::strerror(error) + " " + doing + ": \"" +
         path.string() + "\"\n";
}

std::string output_error_line(int error, const std::string& doing,
                              const std::filesystem::path& path) {
  return error_line(error, doing + " the 2bpp grey + 1bpp red output file", path);
}

std::string success_lines(const std::filesystem::path& input, const std::filesystem::path& output,
                          int width, int height) {
  return reading_line(input) + header_lines(width, height, 24) + "Opened \"" + output.string() +
         "\" as the 2bpp grey + 1bpp red output file.\nComplete.\n";
}

const std::string failed_load = "Error reading/processing the BMP.\n";

std::string preview_error_line(int error, const std::string& doing,
                               const std::filesystem::path& path) {
  return error_line(error, doing + " the preview file", path);
}

std::string with_last_line_replaced(const std::string& output, const std::string& line) {
  const auto last = output.rfind('\n', output.size() - 2);
  return output.substr(0, last + 1) + line;
}

}  // namespace test
