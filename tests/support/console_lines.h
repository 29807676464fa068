// Both programs' console lines as the tests expect them, built from their parts.
#pragma once

#include <filesystem>
#include <string>

namespace test {

std::string usage();
std::string reading_line(const std::filesystem::path& input);
std::string header_lines(int width, int height, int bit_count);
// "Error# <errno>: <system's text> <doing>: "<path>""
std::string error_line(int error, const std::string& doing, const std::filesystem::path& path);
// The same for the output file: doing is "opening" or "writing".
std::string output_error_line(int error, const std::string& doing,
                              const std::filesystem::path& path);
std::string success_lines(const std::filesystem::path& input, const std::filesystem::path& output,
                          int width, int height);
extern const std::string failed_load;

// The preview's line for a failed file operation on its output: doing is "opening" or
// "writing".
std::string preview_error_line(int error, const std::string& doing,
                               const std::filesystem::path& path);
// A successful run's console text with its last line (the "Wrote" or "Complete." line)
// put in place of another.
std::string with_last_line_replaced(const std::string& output, const std::string& line);

}  // namespace test
