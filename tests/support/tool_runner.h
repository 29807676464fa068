// Runs the real bmp2epd executable, as a user or a build script would.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test {

struct ToolRun {
  int status = -1;
  std::string output;  // standard output, byte for byte
};

// The program names that bmp2epd, bmp2epd-preview and bmp2epd-layout are started with, as their
// usage texts show them.
std::string tool_program_name();
std::string preview_program_name();
std::string layout_program_name();

// Starts a program with these arguments after its name; waits for it to end.
ToolRun run_program(const std::string& program, const std::vector<std::filesystem::path>& args);

inline ToolRun run_tool(const std::vector<std::filesystem::path>& args) {
  return run_program(tool_program_name(), args);
}
inline ToolRun run_preview(const std::vector<std::filesystem::path>& args) {
  return run_program(preview_program_name(), args);
}

}  // namespace test
