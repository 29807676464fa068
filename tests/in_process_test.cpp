// The drivers inside the test process, where the test can fail what the system seldom fails:
// a permission change, an input cut short at a chosen moment, any one allocation.
#include "support/in_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/bmp_builder.h"
#include "support/console_lines.h"
#include "support/fault_injection.h"
#include "support/reference_output.h"
#include "support/test_files.h"

namespace {

using namespace test;
namespace fs = std::filesystem;

class InProcess : public testing::Test {
 protected:
  ScratchDir dir;
  const fs::path input = dir / "picture.bmp";
  const fs::path output = dir / "picture.c";
  const Picture picture = asymmetric_picture(300, 40);
  const std::string old_text = "the last good output\n";

  void SetUp() override {
    write_file(input, make_bmp(picture));
    write_file(output, old_text);
  }
  std::string converted_text() const { return reference_c_source(input.string(), picture); }
  std::string lines_before_output_fault(bool opened) const {
    return reading_line(input) + header_lines(300, 40, 24) + (opened ? opened_line(output) : "");
  }
};

#ifdef __linux__

// The temporary file cannot get the old file's permission bits: the old output stays.
TEST_F(InProcess, APermissionChangeThatFailsKeepsTheOldOutput) {
  if (!can_fail_fchmod()) GTEST_SKIP() << "fchmod cannot be failed in this build";
  fail_next_fchmod(EPERM);
  const auto run = run_tool_here({input, output});
  EXPECT_EQ(run.output, lines_before_output_fault(false) +
                            output_error_line(EPERM, "opening", output) + usage());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(read_file(output), old_text);
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"picture.bmp", "picture.c"}));
}

// A console that cuts the input short once the output is open, as another program might while
// the picture is converted.
struct CuttingConsole {
  fs::path input;
  std::string text;
};

ssize_t write_and_cut(void* cookie, const char* bytes, std::size_t size) {
  auto& console = *static_cast<CuttingConsole*>(cookie);
  console.text.append(bytes, size);
  if (console.text.find("Opened") != std::string::npos) fs::resize_file(console.input, 54 + 900);
  return static_cast<ssize_t>(size);
}

TEST_F(InProcess, AnInputCutShortWhileItIsConvertedFailsTheRunAndKeepsTheOldOutput) {
  const Picture large = asymmetric_picture(1000, 800);  // bands: the last rows are read late
  write_file(input, make_bmp(large));
  CuttingConsole cutting{input, {}};
  cookie_io_functions_t functions{};
  functions.write = write_and_cut;
  std::FILE* console = fopencookie(&cutting, "w", functions);
  ASSERT_NE(console, nullptr);
  std::setvbuf(console, nullptr, _IONBF, 0);
  const auto run = run_tool_here({input, output}, bmp2epd::fastest_instruction_set(), console);
  std::fclose(console);
  EXPECT_EQ(cutting.text, reading_line(input) + header_lines(1000, 800, 24) + opened_line(output) +
                              failed_load + usage());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(read_file(output), old_text);
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"picture.bmp", "picture.c"}));
}

// Each allocation of a run in turn fails: the run converts as ever, or says that memory ran out
// against the file it was working on, keeps the old output and leaves nothing behind.
TEST_F(InProcess, AnyAllocationThatFailsIsReported) {
  if (!can_fail_allocations()) GTEST_SKIP() << "allocations cannot be failed in this build";
  // Memory may run out as the first line is put together, before it is printed.
  const std::string out_of_memory_loading = input_error_line(ENOMEM, input) + failed_load + usage();
  const std::string out_of_memory_reading = reading_line(input) + out_of_memory_loading;
  const std::string out_of_memory_writing = output_error_line(ENOMEM, "writing", output) + usage();
  int failures = 0;
  for (long count = 0; count < 100000; ++count) {
    SCOPED_TRACE("allocation " + std::to_string(count));
    write_file(output, old_text);
    const CapturedConsole console;
    const Arguments arguments(tool_program_name(), {input, output});
    fail_allocation_after(count);
    const int status = run_tool_with(arguments, console.stream());
    const bool failed = stop_failing_allocations();
    const std::string text = console.text();
    ASSERT_EQ(listing(dir.path()), (std::vector<std::string>{"picture.bmp", "picture.c"}));
    if (!failed) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(text, success_lines(input, output, 300, 40));
      EXPECT_EQ(read_file(output), converted_text());
      EXPECT_GT(failures, 3);
      return;
    }
    ++failures;
    ASSERT_EQ(status, 1) << text;
    ASSERT_EQ(read_file(output), old_text);
    ASSERT_TRUE(text == out_of_memory_loading || text == out_of_memory_reading ||
                text == lines_before_output_fault(false) + out_of_memory_writing ||
                text == lines_before_output_fault(true) + out_of_memory_writing)
        << text;
  }
  FAIL() << "the run never ended without a failed allocation";
}

// Drawn for the planes' panel and for another, whose counts need tables of their own: a failed
// allocation ends the run with the lines so far and the out-of-memory line, and no preview.
TEST_F(InProcess, AnyAllocationThatFailsInThePreviewIsReported) {
  if (!can_fail_allocations()) GTEST_SKIP() << "allocations cannot be failed in this build";
  write_file(output, converted_text());
  const fs::path preview = dir / "preview.bmp";
  for (const std::vector<fs::path>& options :
       {std::vector<fs::path>{}, std::vector<fs::path>{"--for", "grey4"}}) {
    SCOPED_TRACE(options.empty() ? "planes" : "grey4");
    std::vector<fs::path> args = options;
    args.insert(args.end(), {output, preview});
    const auto drawn = run_preview_here(args);
    ASSERT_EQ(drawn.status, 0);
    const std::string expected_bmp = read_file(preview);
    const std::string before_writing = drawn.output.substr(0, drawn.output.rfind("Wrote"));
    bool ended = false;
    for (long count = 0; count < 100000 && !ended; ++count) {
      SCOPED_TRACE("allocation " + std::to_string(count));
      fs::remove(preview);
      const CapturedConsole console;
      const Arguments arguments(preview_program_name(), args);
      fail_allocation_after(count);
      const int status = run_preview_with(arguments, console.stream());
      const bool failed = stop_failing_allocations();
      const std::string text = console.text();
      if (!failed) {
        EXPECT_EQ(text, drawn.output);
        EXPECT_EQ(read_file(preview), expected_bmp);
        ended = true;
        continue;
      }
      ASSERT_EQ(status, 1) << text;
      // The lines before the failure are whole lines of a run that did not fail.
      ASSERT_TRUE(text.ends_with(preview_out_of_memory)) << text;
      const std::string so_far = text.substr(0, text.size() - preview_out_of_memory.size());
      ASSERT_TRUE(before_writing.starts_with(so_far) && (so_far.empty() || so_far.back() == '\n'))
          << text;
      ASSERT_FALSE(fs::exists(preview));
      ASSERT_EQ(listing(dir.path()), (std::vector<std::string>{"picture.bmp", "picture.c"}));
    }
    EXPECT_TRUE(ended) << "the preview never ended without a failed allocation";
  }
}

#endif

}  // namespace
