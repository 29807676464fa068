/*
 * Calls the drivers of bmp2epd and its preview as plain functions and returns their status with
 * what they printed. The arguments are built first, then a temporary stream is opened as the
 * console, and its text is read once the driver has returned. A guard around each driver call puts
 * the process's signal handling back, so that one run does not affect the tests after it.
 */
#include "support/in_process.h"

#include <csignal>
#ifndef _WIN32
#include <signal.h>
#endif
#include <stdexcept>

#include "convert/driver.h"
#include "preview/driver.h"

namespace test {

// tmpfile opens its stream in binary mode, so the stream itself translates no line ends. When it
// fails, the constructor throws and the destructor never runs, so fclose is not given a null
// stream.
CapturedConsole::CapturedConsole() : stream_(std::tmpfile()) {
  if (stream_ == nullptr) throw std::runtime_error("no temporary file for the console");
}

CapturedConsole::~CapturedConsole() { std::fclose(stream_); }

// The flush and rewind are needed between writing and reading the same stream. Reading starts from
// the beginning each time, so a second call gives the whole text again.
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

Arguments::Arguments(const std::string& program, const std::vector<std::filesystem::path>& args) {
  words_.push_back(std::filesystem::path(program).native());
  for (const auto& arg : args) words_.push_back(arg.native());
  // Pointers are taken only after the last word is stored: a growing vector moves its strings, and
  // a short string may keep its characters inside itself, which would leave earlier pointers
  // dangling.
  for (const auto& word : words_) pointers_.push_back(word.c_str());
}

namespace {

// A finished run holds the signals that would end it; in the test process they are let go again,
// for the tests and the programs that it starts after it.
class SignalsLetGoAfterwards {
 public:
#ifndef _WIN32
  // With a null new set, sigprocmask changes nothing and only stores the current mask.
  SignalsLetGoAfterwards() { sigprocmask(SIG_BLOCK, nullptr, &mask_); }
  ~SignalsLetGoAfterwards() { sigprocmask(SIG_SETMASK, &mask_, nullptr); }

 private:
  sigset_t mask_{};
#else
  // Windows' ignored Ctrl-C and termination requests come back to their defaults.
  SignalsLetGoAfterwards() = default;
  ~SignalsLetGoAfterwards() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
  }
#endif
};

}  // namespace

int run_tool_with(const Arguments& args, std::FILE* console, bmp2epd::InstructionSet set) {
  // Declared before the call, so that its destructor runs after the driver has returned, or when
  // an exception leaves it.
  const SignalsLetGoAfterwards signals;
  return bmp2epd::run_bmp2epd(args.argv(), console, set);
}

int run_preview_with(const Arguments& args, std::FILE* console) {
  const SignalsLetGoAfterwards signals;
  return bmp2epd::run_preview(args.argv(), console);
}

ToolRun run_tool_here(const std::vector<std::filesystem::path>& args, bmp2epd::InstructionSet set,
                      std::FILE* console) {
  const Arguments arguments(tool_program_name(), args);
  // A stream passed in stays the caller's to read and close, so the text is left empty.
  if (console != nullptr) return {run_tool_with(arguments, console, set), ""};
  const CapturedConsole captured;
  const int status = run_tool_with(arguments, captured.stream(), set);
  return {status, captured.text()};
}

ToolRun run_preview_here(const std::vector<std::filesystem::path>& args) {
  const Arguments arguments(preview_program_name(), args);
  const CapturedConsole captured;
  const int status = run_preview_with(arguments, captured.stream());
  return {status, captured.text()};
}

}  // namespace test
