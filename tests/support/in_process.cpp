#include "support/in_process.h"

#include <stdexcept>

#include "cli/driver.h"
#include "preview/driver.h"

namespace test {

CapturedConsole::CapturedConsole() : stream_(std::tmpfile()) {
  if (stream_ == nullptr) throw std::runtime_error("no temporary file for the console");
}

CapturedConsole::~CapturedConsole() { std::fclose(stream_); }

std::string CapturedConsole::text() const {
  std::fflush(stream_);
  std::rewind(stream_);
  std::string text;
  char piece[4096];
  for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, stream_)) > 0;) {
    text.append(piece, got);
  }
  return text;
}

namespace {

template <typename Run>
ToolRun run_here(const std::string& program, const std::vector<std::filesystem::path>& args,
                 std::FILE* console, Run run) {
  std::vector<bmp2epd::NativeString> words{std::filesystem::path(program).native()};
  for (const auto& arg : args) words.push_back(arg.native());
  std::vector<const bmp2epd::NativeChar*> argv;
  for (const auto& word : words) argv.push_back(word.c_str());
  if (console != nullptr) return {run(argv, console), ""};
  const CapturedConsole captured;
  const int status = run(argv, captured.stream());
  return {status, captured.text()};
}

}  // namespace

ToolRun run_tool_here(const std::vector<std::filesystem::path>& args, bmp2epd::InstructionSet set,
                      std::FILE* console) {
  return run_here(tool_program_name(), args, console, [set](const auto& argv, std::FILE* out) {
    return bmp2epd::run_bmp2epd(argv, out, set);
  });
}

ToolRun run_preview_here(const std::vector<std::filesystem::path>& args) {
  return run_here(preview_program_name(), args, nullptr,
                  [](const auto& argv, std::FILE* out) { return bmp2epd::run_preview(argv, out); });
}

}  // namespace test
