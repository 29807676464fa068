// Runs a program's driver inside the test process, with a console stream of the test's own:
// for what only the process itself can arrange (the moment its input changes, its memory
// running out) and for steps that need no executable.
#pragma once

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "planes/instruction_set.h"
#include "platform/platform.h"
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

// A program's argument vector, made before the run, so that a run allocates only what the
// program itself does.
class Arguments {
 public:
  Arguments(const std::string& program, const std::vector<std::filesystem::path>& args);
  std::span<const bmp2epd::NativeChar* const> argv() const { return pointers_; }

 private:
  std::vector<bmp2epd::NativeString> words_;
  std::vector<const bmp2epd::NativeChar*> pointers_;
};

// bmp2epd's driver, and bmp2epd-preview's, on the arguments: their statuses.
int run_tool_with(const Arguments& args, std::FILE* console,
                  bmp2epd::InstructionSet set = bmp2epd::fastest_instruction_set());
int run_preview_with(const Arguments& args, std::FILE* console);

// The same with these arguments after the program name; the console text has "\n" line ends on
// every platform.
ToolRun run_tool_here(const std::vector<std::filesystem::path>& args,
                      bmp2epd::InstructionSet set = bmp2epd::fastest_instruction_set(),
                      std::FILE* console = nullptr);
ToolRun run_preview_here(const std::vector<std::filesystem::path>& args);

}  // namespace test
