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

// The program name that the tool is started with, as its usage text shows it.
std::string tool_program_name();

// Starts the tool with these arguments after its program name; waits for it to end.
ToolRun run_tool(const std::vector<std::filesystem::path>& args);

}  // namespace test
