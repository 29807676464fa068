#include "support/tool_runner.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace test {

std::string tool_program_name() { return BMP2EPD_EXE; }
std::string preview_program_name() { return BMP2EPD_PREVIEW_EXE; }
std::string layout_program_name() { return BMP2EPD_LAYOUT_EXE; }

#ifdef _WIN32

namespace {

// Quotes one argument so that the C runtime's command-line parser gives it back unchanged.
std::wstring quoted(const std::wstring& arg) {
  // An empty argument still needs its quotes, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote itself escaped.
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    out += c;
    backslashes = 0;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

}  // namespace

ToolRun run_program(const std::string& program_name,
                    const std::vector<std::filesystem::path>& args) {
  const std::wstring program = std::filesystem::path(program_name).native();
  std::wstring command_line = quoted(program);
  for (const auto& arg : args) command_line += L" " + quoted(arg.native());

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0))
    throw std::runtime_error("CreatePipe failed");
  const Handle reader(read_end);
  Handle writer(write_end);
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // Wine now and then fails to start a process while many tests start theirs at once. A program
  // that is not there fails at once; any other failure is tried again a few times.
  constexpr int tries = 5;
  for (int attempt = 1;; ++attempt) {
    std::wstring line = command_line;  // CreateProcessW may write into it
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
      break;
    }
    const DWORD error = GetLastError();
    if (attempt == tries || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      throw std::runtime_error("CreateProcessW failed with error " + std::to_string(error) +
                               " on " + program_name);
    }
    Sleep(200 * attempt);
  }
  const Handle child(process.hProcess);
  CloseHandle(process.hThread);
  writer.reset();  // the child holds the only write end now, so reading ends when it does

  ToolRun run;
  std::array<char, 4096> buffer{};
  DWORD got = 0;
  while (ReadFile(read_end, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
         got > 0) {
    run.output.append(buffer.data(), got);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  run.status = static_cast<int>(status);
  return run;
}

#else

ToolRun run_program(const std::string& program, const std::vector<std::filesystem::path>& args) {
  std::vector<std::string> words{program};
  for (const auto& arg : args) words.push_back(arg.native());
  std::vector<char*> argv;
  // Pointers are taken only once words is complete, since its growth could move the strings.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    execv(argv[0], argv.data());
    // _exit skips the exit handlers and stream buffers copied from the test process. A program
    // that can't be started thus shows as status 127.
    _exit(127);
  }
  close(pipe_ends[1]);
  ToolRun run;
  std::array<char, 4096> buffer{};
  for (ssize_t got; (got = read(pipe_ends[0], buffer.data(), buffer.size())) > 0;) {
    run.output.append(buffer.data(), static_cast<std::size_t>(got));
  }
  close(pipe_ends[0]);
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  // Death by a signal is reported the way shells do it: signal 6 gives 134.
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return run;
}

#endif

}  // namespace test
