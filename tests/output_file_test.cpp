// Both programs replace their output whole or not at all, and never their own input: through
// the real executables, under the limits that build machines meet.
#include "platform/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>

#include "support/bmp_builder.h"
#include "support/console_lines.h"
#include "support/reference_output.h"
#include "support/sanitizers.h"
#include "support/shell.h"
#include "support/test_files.h"
#include "support/tool_runner.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using namespace test;
namespace fs = std::filesystem;

class OutputFile : public testing::Test {
 protected:
  ScratchDir dir;
  const fs::path input = dir / "picture.bmp";
  const fs::path output = dir / "picture.c";
  const Picture picture = asymmetric_picture(11, 4);
  const std::string old_text = "the last good output\n";

  std::string converted_text(const fs::path& shown_input) const {
    return platform_text(reference_c_source(shown_input.string(), picture));
  }
};

// No output yet, a shorter one and a longer one: each becomes the new text whole, and nothing
// else is left beside it.
TEST_F(OutputFile, AConversionReplacesTheOutputWholeAndLeavesNothingElse) {
  write_file(input, make_bmp(picture));
  for (const std::optional<std::string>& old :
       {std::optional<std::string>(), std::optional(old_text),
        std::optional(std::string(100000, 'x'))}) {
    SCOPED_TRACE(old ? std::to_string(old->size()) + " bytes before" : "no output before");
    if (old) {
      write_file(output, *old);
    } else {
      fs::remove(output);
    }
    ASSERT_EQ(run_tool({input, output}).status, 0);
    EXPECT_EQ(read_file(output), converted_text(input));
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"picture.bmp", "picture.c"}));
  }
}

// A file is kept, its time too, only where it holds every byte of the new text and no more:
// through replace_if_changed (the headers) and commit_if_changed (the units), across the pieces
// that files are compared in.
TEST_F(OutputFile, AFileIsKeptOnlyWhereItHoldsExactlyTheNewBytes) {
  const std::size_t piece = bmp2epd::file_piece_bytes;
  const std::string text(piece + 10, 'a');
  struct Case {
    const char* what;
    std::string old_bytes;
    std::string new_bytes;
  };
  const Case cases[] = {
      {"the same", text, text},
      {"one byte more", text + "b", text},
      {"a piece more", text + std::string(piece, 'a'), text},
      {"one byte fewer", text.substr(0, text.size() - 1), text},
      {"the last byte another", text.substr(0, text.size() - 1) + "b", text},
      {"a byte of the first piece another", std::string(1, 'b').append(text, 1), text},
      {"empty", "", text},
      {"a short text, the same", "ab", "ab"},
      {"a short text, one byte more", "abc", "ab"},
      {"a short text, one byte fewer", "a", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool same = c.old_bytes == c.new_bytes;
    for (const bool through_stream : {false, true}) {
      SCOPED_TRACE(through_stream ? "commit_if_changed" : "replace_if_changed");
      write_file(output, c.old_bytes);
      const auto old_time = fs::last_write_time(output);
      const auto path = output.native();
      bool replaced = false;
      if (through_stream) {
        auto file = bmp2epd::OutputFile::open(path.c_str(), bmp2epd::OpenMode::write_binary);
        ASSERT_TRUE(file);
        ASSERT_EQ(std::fwrite(c.new_bytes.data(), 1, c.new_bytes.size(), file->stream()),
                  c.new_bytes.size());
        const auto committed = file->commit_if_changed();
        ASSERT_TRUE(committed);
        replaced = *committed;
      } else {
        const auto written = bmp2epd::replace_if_changed(path.c_str(), c.new_bytes);
        ASSERT_TRUE(written);
        replaced = *written;
      }
      EXPECT_EQ(read_file(output), c.new_bytes);
      EXPECT_EQ(replaced, !same);
      if (same) {
        EXPECT_EQ(fs::last_write_time(output), old_time);
      }
    }
  }
}

TEST_F(OutputFile, TheInputIsNeverItsOwnOutput) {
  write_file(input, make_bmp(picture));
  const auto picture_bytes = read_file(input);
  const auto run = run_tool({input, input});
  EXPECT_EQ(run.output, platform_text(reading_line(input) + header_lines(11, 4, 24) +
                                      output_is_input_line(input) + usage()));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(read_file(input), picture_bytes);

  write_file(output, converted_text(input));
  const auto source_text = read_file(output);
  const auto preview_run = run_preview({output, output});
  EXPECT_EQ(preview_run.output,
            platform_text(preview_reading_line(output) + preview_is_source_line(output)));
  EXPECT_EQ(preview_run.status, 1);
  EXPECT_EQ(read_file(output), source_text);
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"picture.bmp", "picture.c"}));
}

#ifndef _WIN32

TEST_F(OutputFile, NorThroughAHardLinkOrASymlink) {
  write_file(input, make_bmp(picture));
  const auto picture_bytes = read_file(input);
  const fs::path hard = dir / "hard.c";
  const fs::path soft = dir / "soft.c";
  fs::create_hard_link(input, hard);
  fs::create_symlink(input, soft);
  for (const fs::path& same : {hard, soft}) {
    SCOPED_TRACE(same.string());
    const auto run = run_tool({input, same});
    EXPECT_EQ(run.output,
              reading_line(input) + header_lines(11, 4, 24) + output_is_input_line(same) + usage());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(input), picture_bytes);
  }
}

TEST_F(OutputFile, ASymlinkedOutputStaysALinkToTheReplacedFile) {
  write_file(input, make_bmp(picture));
  fs::create_directory(dir / "real");
  const fs::path target = dir / "real" / "picture.c";
  write_file(target, old_text);
  fs::create_symlink(fs::path("real") / "picture.c", output);
  ASSERT_EQ(run_tool({input, output}).status, 0);
  EXPECT_TRUE(fs::is_symlink(output));
  EXPECT_EQ(read_file(target), converted_text(input));
  EXPECT_EQ(listing(dir / "real"), (std::vector<std::string>{"picture.c"}));
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST_F(OutputFile, KeepsTheOldPermissionsAndGivesANewFileTheUsualOnes) {
  write_file(input, make_bmp(picture));
  write_file(output, old_text);
  ASSERT_EQ(chmod(output.c_str(), 0640), 0);
  ASSERT_EQ(run_tool({input, output}).status, 0);
  EXPECT_EQ(mode_of(output), 0640U);

  const fs::path fresh = dir / "fresh.c";
  const auto run =
      run_program("/bin/sh", {"-c", "umask 027 && exec " + shell_quoted(tool_program_name()) + " " +
                                        shell_quoted(input) + " " + shell_quoted(fresh)});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(mode_of(fresh), 0640U);
}

// Shell words that start a command as another user, where this one may write anything.
std::optional<std::string> as_unprivileged_user() {
  if (geteuid() != 0) return "";
  if (std::system("command -v setpriv >/dev/null 2>&1") != 0) return std::nullopt;
  return "setpriv --reuid=65534 --regid=65534 --clear-groups";
}

std::string tool_command(const fs::path& picture, const fs::path& output) {
  return shell_quoted(tool_program_name()) + " " + shell_quoted(picture) + " " +
         shell_quoted(output);
}

std::string lines_until_output_fails(const fs::path& picture, int width, int height,
                                     const fs::path& output, int error, const std::string& doing) {
  const std::string opened = doing == "writing" ? opened_line(output) : "";
  return reading_line(picture) + header_lines(width, height, 24) + opened +
         output_error_line(error, doing, output) + usage();
}

// A failed run under a limit or as a user who may not write the output: the old output is
// intact, the console says why, and nothing is left beside the output.
TEST_F(OutputFile, AFailedRunKeepsTheOldOutputByteForByte) {
  const auto other_user = as_unprivileged_user();
  if (!other_user) GTEST_SKIP() << "setpriv not found: cannot run the tool as another user";
  fs::permissions(dir.path(), fs::perms::all);  // the other user reaches the picture
  const fs::path large = dir / "large.bmp";
  write_file(large, make_bmp(asymmetric_picture(1500, 1000)));  // about 3 MB of C source
  const fs::path locked = dir / "locked";
  fs::create_directory(locked);
  const struct {
    const char* name;
    fs::path output;
    std::string prefix;                     // shell words before the command
    std::optional<fs::perms> output_perms;  // nothing: no output before the run
    int error;
    const char* doing;
    bool users_own = false;  // the output belongs to the user who runs the tool
  } runs[] = {
      {"a file-size limit", output, "ulimit -f 64 &&",
       fs::perms::owner_read | fs::perms::owner_write, EFBIG, "writing"},
      {"a read-only output", output, *other_user,
       fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, EACCES, "opening"},
      {"the user's own read-only output", output, *other_user,
       fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, EACCES, "opening",
       true},
      {"a new file in a folder where the user may not create files", locked / "picture.c",
       *other_user, std::nullopt, EACCES, "opening"},
  };
  for (const auto& limited : runs) {
    SCOPED_TRACE(limited.name);
    fs::permissions(locked, fs::perms::all);
    fs::remove(limited.output);
    if (limited.output_perms) {
      write_file(limited.output, old_text);
      fs::permissions(limited.output, *limited.output_perms);
      if (limited.users_own && geteuid() == 0) {
        ASSERT_EQ(chown(limited.output.c_str(), 65534, 65534), 0);
      }
    }
    fs::permissions(locked, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const auto before = listing(limited.output.parent_path());
    const auto run =
        run_program("/bin/sh", {"-c", limited.prefix + " " + tool_command(large, limited.output)});
    EXPECT_EQ(run.output, lines_until_output_fails(large, 1500, 1000, limited.output, limited.error,
                                                   limited.doing));
    EXPECT_EQ(run.status, 1);
    if (limited.output_perms) {
      EXPECT_EQ(read_file(limited.output), old_text);
    }
    EXPECT_EQ(listing(limited.output.parent_path()), before);
  }
  fs::permissions(locked, fs::perms::all);
}

// In a mount namespace of its own, a small filesystem filled to the last byte beside the old
// output; outputs below, about and far above the stream's buffer.
TEST_F(OutputFile, AFullFilesystemKeepsTheOldOutput) {
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "unshare -rm is not permitted here: no small filesystem can be mounted";
  }
  const fs::path small = dir / "small";
  fs::create_directory(small);
  const fs::path target = small / "picture.c";
  const fs::path badge = fs::path(BMP2EPD_EXAMPLES_DIR) / "badge.bmp";
  const fs::path large = dir / "large.bmp";
  write_file(input, make_bmp(picture));
  write_file(large, make_bmp(asymmetric_picture(1500, 1000)));
  write_file(dir / "old.c", old_text);
  const struct {
    fs::path picture;
    int width, height;
  } cases[] = {{input, 11, 4}, {badge, 296, 128}, {large, 1500, 1000}};
  // The command's console text and its status; the output and the listing of the small
  // filesystem are copied out before the namespace goes.
  const auto run_on_full_filesystem = [&](const std::string& command) {
    const std::string script =
        "mount -t tmpfs -o size=1m tmpfs " + shell_quoted(small) + " && cp " +
        shell_quoted(dir / "old.c") + " " + shell_quoted(target) + " && (head -c 2m /dev/zero > " +
        shell_quoted(small / "filler") + ") 2>/dev/null; " + command + "; echo \"status $?\"; cp " +
        shell_quoted(target) + " " + shell_quoted(dir / "after.c") + "; ls -A " +
        shell_quoted(small) + " > " + shell_quoted(dir / "listing");
    return run_program("/usr/bin/unshare", {"-rm", "sh", "-c", script}).output;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture.string());
    EXPECT_EQ(run_on_full_filesystem(tool_command(c.picture, target)),
              lines_until_output_fails(c.picture, c.width, c.height, target, ENOSPC, "writing") +
                  "status 1\n");
    EXPECT_EQ(read_file(dir / "after.c"), old_text);
    EXPECT_EQ(read_file(dir / "listing"), "filler\npicture.c\n");

    // The preview of the same picture, whose console text up to its last line is known from
    // a run that succeeded.
    const fs::path source = dir / "source.c";
    ASSERT_EQ(run_tool({c.picture, source}).status, 0);
    const auto drawn = run_preview({source, dir / "preview.bmp"});
    ASSERT_EQ(drawn.status, 0);
    EXPECT_EQ(run_on_full_filesystem(shell_quoted(preview_program_name()) + " " +
                                     shell_quoted(source) + " " + shell_quoted(target)),
              with_last_line_replaced(drawn.output, preview_error_line(ENOSPC, "writing", target)) +
                  "status 1\n");
    EXPECT_EQ(read_file(dir / "after.c"), old_text);
    EXPECT_EQ(read_file(dir / "listing"), "filler\npicture.c\n");
  }
}

// Runs a program with its console thrown away, without waiting for it, in the given folder
// where there is one, and without a core file where a signal dumps one.
pid_t start_quietly(const std::vector<std::string>& words, const fs::path& folder = {}) {
  std::vector<std::string> args = words;
  std::vector<char*> argv;
  for (auto& word : args) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

int wait_status(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST_F(OutputFile, TwoRunsIntoOneOutputLeaveOneWholeResult) {
  const Picture other = asymmetric_picture(37, 9);
  const fs::path other_input = dir / "other.bmp";
  write_file(input, make_bmp(picture));
  write_file(other_input, make_bmp(other));
  const std::string one = reference_c_source(input.string(), picture);
  const std::string two = reference_c_source(other_input.string(), other);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t first = start_quietly({tool_program_name(), input.string(), output.string()});
    const pid_t second =
        start_quietly({tool_program_name(), other_input.string(), output.string()});
    EXPECT_EQ(wait_status(first), 0);
    EXPECT_EQ(wait_status(second), 0);
    const std::string text = read_file(output);
    EXPECT_TRUE(text == one || text == two) << text.substr(0, 200);
    EXPECT_EQ(listing(dir.path()),
              (std::vector<std::string>{"other.bmp", "picture.bmp", "picture.c"}));
  }
}

// The temporary file that a run writes into, once it is there.
bool temporary_exists(const fs::path& folder) {
  for (const auto& name : listing(folder)) {
    if (name.rfind(".bmp2epd-", 0) == 0) return true;
  }
  return false;
}

// Every signal that ends a process unless it is caught: from a terminal (Ctrl-C, Ctrl-\\, a closed
// terminal), kill, a closed pipe, timers and limits.
constexpr int ending_signals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};

TEST_F(OutputFile, AnInterruptedRunRemovesItsTemporaryFile) {
  const fs::path large = dir / "large.bmp";
  write_file(large, make_bmp(asymmetric_picture(6000, 4000)));
  for (const int signal_number : ending_signals) {
    SCOPED_TRACE(signal_number);
    write_file(output, old_text);
    bool interrupted = false;
    for (int attempt = 0; attempt < 5 && !interrupted; ++attempt) {
      const pid_t child = start_quietly({tool_program_name(), large.string(), output.string()});
      bool seen = false;
      for (int poll = 0; poll < 20000 && !seen; ++poll) {
        seen = temporary_exists(dir.path());
        if (!seen) usleep(500);
      }
      if (seen) kill(child, signal_number);
      const int status = wait_status(child);
      // A run that ended just before the signal came proves nothing; it is tried again.
      interrupted = WIFSIGNALED(status);
      if (interrupted) {
        EXPECT_EQ(WTERMSIG(status), signal_number);
      }
      if (!interrupted) {
        write_file(output, old_text);
      }
    }
    ASSERT_TRUE(interrupted);
    EXPECT_EQ(read_file(output), old_text);
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"large.bmp", "picture.c"}));
  }
}

TEST_F(OutputFile, RunningOutOfMemoryIsAReportedFailure) {
  if (sanitized) GTEST_SKIP() << "a sanitized program cannot start under a memory limit";
  // 40000 x 10000 pixels in a sparse file: its red plane alone takes 50 MB, and nothing of
  // the file is read before that memory is asked for.
  const fs::path large = dir / "large.bmp";
  auto file = make_bmp(asymmetric_picture(1, 1));
  put_u32(file, at::biWidth, 40000);
  put_u32(file, at::biHeight, 10000);
  write_file(large, file);
  fs::resize_file(large, 54 + std::uint64_t{120000} * 10000);
  write_file(output, old_text);
  const auto run =
      run_program("/bin/sh", {"-c", "ulimit -v 40960 && exec " + tool_command(large, output)});
  EXPECT_EQ(run.output, lines_until_output_fails(large, 40000, 10000, output, ENOMEM, "writing"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(read_file(output), old_text);
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"large.bmp", "picture.c"}));
}

// A signal at any moment of a short run, from before its temporary file exists to after it has
// taken the output's place: the old output, or the new one and status 0, and no temporary file,
// with the output's name short (in the run's own folder) or long, and through a dangling link.
TEST_F(OutputFile, ASignalAtAnyMomentLeavesOneWholeOutputAndNoTemporary) {
  write_file(input, make_bmp(picture));
  const std::string new_text = reference_c_source("picture.bmp", picture);
  std::mt19937 random(11);
  for (int round = 0; round < 440; ++round) {
    const int signal_number =
        ending_signals[static_cast<std::size_t>(round) % std::size(ending_signals)];
    const int kind = round / static_cast<int>(std::size(ending_signals)) % 3;
    SCOPED_TRACE("round " + std::to_string(round) + ", signal " + std::to_string(signal_number));
    fs::remove(dir / "link.c");
    fs::remove(dir / "missing.c");
    write_file(output, old_text);
    std::string output_name = "picture.c";  // short: in the run's folder
    if (kind == 1) output_name = output.string();
    if (kind == 2) {
      fs::create_symlink("missing.c", dir / "link.c");
      output_name = "link.c";
    }
    const pid_t child =
        start_quietly({tool_program_name(), "picture.bmp", output_name}, dir.path());
    usleep(static_cast<useconds_t>(random() % 2500));
    kill(child, signal_number);
    const int status = wait_status(child);
    ASSERT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                (WIFSIGNALED(status) && WTERMSIG(status) == signal_number))
        << status;
    // A run that the signal ended left the old output; one whose output was in place ended well.
    const bool ended_by_signal = WIFSIGNALED(status);
    if (kind == 2) {
      ASSERT_TRUE(fs::is_symlink(dir / "link.c"));
      if (fs::exists(dir / "missing.c")) {
        ASSERT_FALSE(ended_by_signal);
        ASSERT_EQ(read_file(dir / "missing.c"), new_text);
      }
    } else {
      const std::string text = read_file(output);
      ASSERT_TRUE(text == (ended_by_signal ? old_text : new_text)) << text.substr(0, 100);
    }
    ASSERT_FALSE(temporary_exists(dir.path()));
  }
}

// The console is a pipe whose reader has gone: the first line that reaches it ends the run by
// SIGPIPE where it comes before the output is in place (names long enough to fill the console's
// buffer), and leaves a finished run finished where it comes after.
TEST_F(OutputFile, AConsoleWithoutAReaderEndsTheRunAndLeavesNoTemporary) {
  fs::path deep = dir.path();
  for (int level = 0; level < 10; ++level) deep /= std::string(200, static_cast<char>('a' + level));
  fs::create_directories(deep);
  const fs::path long_input = deep / "picture.bmp";
  const fs::path long_output = deep / "picture.c";
  write_file(long_input, make_bmp(picture));
  for (const fs::path& out : {long_output, output}) {
    SCOPED_TRACE(out.string().size());
    write_file(out, old_text);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const pid_t child = fork();
    if (child == 0) {
      dup2(ends[1], STDOUT_FILENO);
      signal(SIGPIPE, SIG_DFL);
      execl(tool_program_name().c_str(), tool_program_name().c_str(), long_input.c_str(),
            out.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ends[1]);
    const int status = wait_status(child);
    const std::string text = read_file(out);
    if (out == long_output) {
      // The long names reach the console before the conversion: the old output stays.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
      EXPECT_EQ(text, old_text);
    } else {
      // The short lines reach it only as the run ends, once the output is in place: a finished
      // run, which the closed pipe does not turn into a failure.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_EQ(text, converted_text(long_input));
    }
    EXPECT_FALSE(temporary_exists(out.parent_path()));
  }
}

// A signal that the caller ignores stays ignored: under nohup, or with SIGPIPE ignored and a
// console without a reader, the run goes on to its end and writes its output.
TEST_F(OutputFile, ASignalThatTheCallerIgnoresDoesNotEndTheRun) {
  const fs::path large = dir / "large.bmp";
  const Picture large_picture = asymmetric_picture(1500, 1000);
  write_file(large, make_bmp(large_picture));
  const std::string expected = reference_c_source(large.string(), large_picture);
  for (const int ignored : {SIGPIPE, SIGHUP}) {
    SCOPED_TRACE(strsignal(ignored));
    fs::remove(output);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    // Ignored from the fork on, before the first signal can come.
    const auto previous = signal(ignored, SIG_IGN);
    const pid_t child = fork();
    if (child == 0) {
      // A console without a reader for SIGPIPE; a file for SIGHUP, which comes from outside.
      if (ignored == SIGPIPE) {
        dup2(ends[1], STDOUT_FILENO);
      } else if (std::freopen((dir / "console").c_str(), "w", stdout) == nullptr) {
        _exit(126);
      }
      execl(tool_program_name().c_str(), tool_program_name().c_str(), large.c_str(), output.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    signal(ignored, previous);
    close(ends[1]);
    // The signal, again and again until the run ends.
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      kill(child, ignored);
      usleep(200);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(read_file(output) == expected) << "the output is not the conversion";
  }
}

TEST_F(OutputFile, ADanglingLinkGetsItsFileMadeWholeOrNotAtAll) {
  write_file(input, make_bmp(picture));
  fs::create_directory(dir / "real");
  const fs::path target = dir / "real" / "made.c";
  fs::create_symlink(fs::path("real") / "made.c", output);
  const fs::path large = dir / "large.bmp";
  write_file(large, make_bmp(asymmetric_picture(1500, 1000)));  // about 3 MB of C source
  const auto limited =
      run_program("/bin/sh", {"-c", "ulimit -f 64 && exec " + tool_command(large, output)});
  EXPECT_EQ(limited.output, reading_line(large) + header_lines(1500, 1000, 24) +
                                opened_line(output) + output_error_line(EFBIG, "writing", output) +
                                usage());
  EXPECT_EQ(limited.status, 1);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(listing(dir / "real").empty());

  ASSERT_EQ(run_tool({input, output}).status, 0);
  EXPECT_TRUE(fs::is_symlink(output));
  EXPECT_EQ(read_file(target), converted_text(input));
  EXPECT_EQ(listing(dir / "real"), (std::vector<std::string>{"made.c"}));
  EXPECT_EQ(listing(dir.path()),
            (std::vector<std::string>{"large.bmp", "picture.bmp", "picture.c", "real"}));
}

// "" names no file: it fails as opening it fails, before anything is converted.
TEST_F(OutputFile, AnEmptyOutputNameCannotBeOpened) {
  write_file(input, make_bmp(picture));
  const auto run = run_tool({input, ""});
  EXPECT_EQ(run.output, reading_line(input) + header_lines(11, 4, 24) +
                            output_error_line(ENOENT, "opening", "") + usage());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"picture.bmp"}));
}

// Where no temporary file can be made beside the output (a folder the user may not write), a
// file that the user may write is written in place, as a plain open writes it.
TEST_F(OutputFile, AWritableFileInAFolderThatIsNotIsWrittenInPlace) {
  const auto other_user = as_unprivileged_user();
  if (!other_user) GTEST_SKIP() << "setpriv not found: cannot run the tool as another user";
  fs::permissions(dir.path(), fs::perms::all);
  write_file(input, make_bmp(picture));
  const fs::path locked = dir / "locked";
  fs::create_directory(locked);
  const fs::path target = locked / "picture.c";
  write_file(target, old_text);
  fs::permissions(target, fs::perms::all);
  fs::permissions(locked, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const auto run = run_program("/bin/sh", {"-c", *other_user + " " + tool_command(input, target)});
  fs::permissions(locked, fs::perms::all);
  EXPECT_EQ(run.output, success_lines(input, target, 11, 4));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(read_file(target), converted_text(input));
  EXPECT_EQ(listing(locked), (std::vector<std::string>{"picture.c"}));
}

// Runs a shell script in a user and mount namespace of its own, where the test may mount; its
// console text. Nothing where this system does not permit such namespaces.
std::optional<std::string> in_mount_namespace(const std::string& script) {
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0) return std::nullopt;
  return run_program("/usr/bin/unshare", {"-rm", "sh", "-c", script}).output;
}

std::string quoted(const fs::path& path) { return shell_quoted(path); }

// A file mounted on its own, as containers mount single files, cannot be renamed onto: it is
// written in place.
TEST_F(OutputFile, AFileMountedOnItsOwnIsWrittenInPlace) {
  write_file(input, make_bmp(picture));
  write_file(dir / "mounted.c", old_text);
  write_file(output, "the mount point\n");
  const auto console =
      in_mount_namespace("mount --bind " + quoted(dir / "mounted.c") + " " + quoted(output) +
                         " && " + tool_command(input, output) + "; echo \"status $?\"; cp " +
                         quoted(output) + " " + quoted(dir / "seen.c"));
  if (!console) GTEST_SKIP() << "unshare -rm is not permitted here: nothing can be mounted";
  EXPECT_EQ(*console, success_lines(input, output, 11, 4) + "status 0\n");
  EXPECT_EQ(read_file(dir / "seen.c"), converted_text(input));
  EXPECT_EQ(read_file(dir / "mounted.c"), converted_text(input));
  EXPECT_FALSE(temporary_exists(dir.path()));
}

// Through a link to a file on another filesystem, the temporary file is made beside that file,
// so that the rename replaces it (a new file number), and never beside the link.
TEST_F(OutputFile, ALinkToAnotherFilesystemReplacesTheFileThatItNames) {
  write_file(input, make_bmp(picture));
  fs::create_directory(dir / "other");
  const fs::path target = dir / "other" / "picture.c";
  fs::create_symlink(target, dir / "link.c");
  const auto console = in_mount_namespace(
      "mount -t tmpfs tmpfs " + quoted(dir / "other") + " && echo old > " + quoted(target) +
      " && stat -c %i " + quoted(target) + " > " + quoted(dir / "before") + " && " +
      tool_command(input, dir / "link.c") + " > /dev/null; echo \"status $?\"; stat -c %i " +
      quoted(target) + " > " + quoted(dir / "after") + "; cp " + quoted(target) + " " +
      quoted(dir / "seen.c") + "; ls -A " + quoted(dir / "other"));
  if (!console) GTEST_SKIP() << "unshare -rm is not permitted here: nothing can be mounted";
  EXPECT_EQ(*console, "status 0\npicture.c\n");
  EXPECT_EQ(read_file(dir / "seen.c"), converted_text(input));
  EXPECT_NE(read_file(dir / "before"), read_file(dir / "after"));
  EXPECT_FALSE(temporary_exists(dir.path()));
}

// Two fresh filesystems number their first files alike: the same number on another device is
// another file, not the input.
TEST_F(OutputFile, TheSameFileNumberOnAnotherDeviceIsAnotherFile) {
  write_file(dir / "source.bmp", make_bmp(picture));
  fs::create_directory(dir / "a");
  fs::create_directory(dir / "b");
  const fs::path in_a = dir / "a" / "picture.bmp";
  const fs::path in_b = dir / "b" / "picture.c";
  const auto console = in_mount_namespace(
      "mount -t tmpfs tmpfs " + quoted(dir / "a") + " && mount -t tmpfs tmpfs " +
      quoted(dir / "b") + " && cp " + quoted(dir / "source.bmp") + " " + quoted(in_a) + " && : > " +
      quoted(in_b) + " && if [ \"$(stat -c %i " + quoted(in_a) + ")\" = \"$(stat -c %i " +
      quoted(in_b) + ")\" ]; then echo same; fi && " + tool_command(in_a, in_b) +
      " > /dev/null; echo \"status $?\"");
  if (!console) GTEST_SKIP() << "unshare -rm is not permitted here: nothing can be mounted";
  if (console->rfind("same\n", 0) != 0) GTEST_SKIP() << "the two filesystems number files apart";
  EXPECT_EQ(*console, "same\nstatus 0\n");
}

struct Ownership {
  uid_t owner;
  gid_t group;
  mode_t mode;
};

Ownership ownership_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

// Root replaces files of other owners and groups, with setuid, setgid and sticky bits: each
// keeps all of them (the owner set first, since setting it clears the setuid and setgid bits).
TEST_F(OutputFile, AReplacedFileKeepsItsOwnerGroupAndEveryPermissionBit) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
  write_file(input, make_bmp(picture));
  const Ownership ownerships[] = {
      {65534, 65534, 04750}, {0, 65534, 02640}, {65534, 0, 07755}, {0, 0, 0600}};
  for (const auto& wanted : ownerships) {
    SCOPED_TRACE(std::to_string(wanted.owner) + ":" + std::to_string(wanted.group) + " " +
                 std::to_string(wanted.mode));
    write_file(output, old_text);
    ASSERT_EQ(chown(output.c_str(), wanted.owner, wanted.group), 0);
    ASSERT_EQ(chmod(output.c_str(), wanted.mode), 0);
    ASSERT_EQ(run_tool({input, output}).status, 0);
    const Ownership kept = ownership_of(output);
    EXPECT_EQ(kept.owner, wanted.owner);
    EXPECT_EQ(kept.group, wanted.group);
    EXPECT_EQ(kept.mode, wanted.mode);
    EXPECT_EQ(read_file(output), converted_text(input));
  }
}

#endif  // _WIN32

}  // namespace
