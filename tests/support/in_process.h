// Runs a program's driver inside the test process, with a console stream of the test's own:
// for what only the process itself can arrange (the moment its input changes, its memory
// running out) and for steps that need no executable.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "planes/instruction_set.h"
#include "support/tool_runner.h"

namespace test {

// A console for a driver: a temporary stream whose text is read back once the run ends.
class CapturedConsole {
 public:
  CapturedConsole();
  ~CapturedConsole();
  CapturedConsole(const CapturedConsole&) = delete;
  CapturedConsole& operator=(const CapturedConsole&) = delete;

  std::FILE* stream() const { return stream_; }
  std::string text() const;

 private:
  std::FILE* stream_;
};

// bmp2epd's and bmp2epd-preview's drivers with these arguments after the program name; the
// console text has "\n" line ends on every platform.
ToolRun run_tool_here(const std::vector<std::filesystem::path>& args,
                      bmp2epd::InstructionSet set = bmp2epd::fastest_instruction_set(),
                      std::FILE* console = nullptr);
ToolRun run_preview_here(const std::vector<std::filesystem::path>& args);

}  // namespace test
