// The tool end to end: the real executable, its console text, its status and its output file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "support/bmp_builder.h"
#include "support/console_lines.h"
#include "support/reference_output.h"
#include "support/test_files.h"
#include "support/tool_runner.h"

namespace {

using namespace test;
namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and
// neither file in it. The folder is declared first because members are initialised in order and
// both paths are built from it.
class Cli : public testing::Test {
 protected:
  ScratchDir dir;
  const fs::path input = dir / "picture.bmp";
  const fs::path output = dir / "picture.c";
  const Picture picture = asymmetric_picture(11, 4);
  const std::string untouched = "existing text that must survive\n";
};

TEST_F(Cli, WrongArgumentCountShowsOnlyTheUsage) {
  // The input is a good picture, so the number of arguments is the only thing that can stop the
  // run.
  write_file(input, make_bmp(picture));
  const std::vector<std::vector<fs::path>> counts = {{}, {input}, {input, output, output}};
  for (const auto& args : counts) {
    SCOPED_TRACE(std::to_string(args.size()) + " arguments");
    const auto run = run_tool(args);
    EXPECT_EQ(run.output, platform_text(usage()));
    EXPECT_EQ(run.status, 1);
    // The run with three arguments names the output twice, and even then it must not be created.
    EXPECT_FALSE(fs::exists(output));
  }
}

// Stored bottom-up or top-down: the header's own height on the console, the same planes.
TEST_F(Cli, ConvertsAPictureWhicheverWayUpItIsStored) {
  for (const bool top_down : {false, true}) {
    SCOPED_TRACE(top_down ? "top-down" : "bottom-up");
    write_file(input, make_bmp(picture, {.top_down = top_down}));
    const auto run = run_tool({input, output});
    // A top-down file stores its height as a negative number, so the console shows -4 for the same
    // picture that otherwise shows 4.
    EXPECT_EQ(run.output, platform_text(success_lines(input, output, 11, top_down ? -4 : 4)));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(output), platform_text(reference_c_source(input.string(), picture)));
  }
}

// An input that cannot be opened, whatever its name looks like: a dash is just a path.
TEST_F(Cli, AnInputThatCannotBeOpenedShowsItsErrno) {
  // The second name is relative, so the case relies on there being no file called "-h" in the
  // folder where the tool runs.
  for (const fs::path& missing : {input, fs::path("-h")}) {
    SCOPED_TRACE(missing.string());
    const auto run = run_tool({missing, output});
    EXPECT_EQ(run.output, platform_text(reading_line(missing) + input_error_line(ENOENT, missing) +
                                        failed_load + usage()));
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(output));
  }
}

TEST_F(Cli, UnreadablePicturesFailTheLoadAndLeaveTheOutput) {
  auto not_bmp = make_bmp(picture);
  // Only the two letters of the mark are swapped; the rest of the file stays valid, so nothing
  // else can cause the refusal.
  not_bmp[0] = 'M';
  not_bmp[1] = 'B';
  auto short_rows = make_bmp(picture);
  // A row of 11 pixels has 33 bytes and is padded to 36, so the byte lost here is mere padding,
  // and the file must still be refused.
  short_rows.pop_back();
  // The two headers take 14 + 40 = 54 bytes, so a cut at 53 leaves them one byte short with the
  // mark intact.
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> files = {
      {"MB mark", not_bmp},
      {"short rows", short_rows},
      {"headers cut short", std::vector<std::uint8_t>(short_rows.begin(), short_rows.begin() + 53)},
      {"empty file", {}},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    write_file(input, bytes);
    // Opening the output for writing would empty it, so finding this text afterwards shows that
    // the load failed first. It is written anew for each file.
    write_file(output, untouched);
    const auto run = run_tool({input, output});
    // These files do open, so no errno line is expected, unlike for a missing input.
    EXPECT_EQ(run.output, platform_text(reading_line(input) + failed_load + usage()));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(output), untouched);
  }
}

// Rows that would pass 4 GiB, 1 pixel wide and 2^30 high, in a file of a few bytes: refused
// before the output is touched.
TEST_F(Cli, RowsThatTheFileCannotHoldAreRefusedBeforeTheOutputIsOpened) {
  auto file = make_bmp(picture);
  put_u32(file, at::biWidth, 1);
  // A row of one pixel is 3 bytes padded to 4, and 4 times 2^30 is 2^32, which wraps to 0 in 32
  // bits. A size worked out in 32 bits would therefore seem to fit the file.
  put_u32(file, at::biHeight, 1U << 30);
  write_file(input, file);
  const auto run = run_tool({input, output});
  EXPECT_EQ(run.output, platform_text(reading_line(input) + failed_load + usage()));
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(fs::exists(output));
}

TEST_F(Cli, OtherDepthsAreRefusedAndLeaveTheOutput) {
  for (const int depth : {1, 8, 16, 32}) {
    SCOPED_TRACE(depth);
    write_file(input, make_bmp_of_depth(static_cast<std::uint16_t>(depth), 6, 2));
    write_file(output, untouched);
    const auto run = run_tool({input, output});
    // The header lines come before the refusal: the headers are read and shown, and only then is
    // the depth turned down, with a line of its own in place of the failed load.
    EXPECT_EQ(run.output, platform_text(reading_line(input) + header_lines(6, 2, depth) +
                                        depth_line(depth) + usage()));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(output), untouched);
  }
}

TEST_F(Cli, OutputThatCannotBeOpenedFails) {
  write_file(input, make_bmp(picture));
  // Opening a file does not create its parent folder, so this fails with ENOENT although the input
  // is good.
  const fs::path nowhere = dir / "no such folder" / "picture.c";
  const auto run = run_tool({input, nowhere});
  EXPECT_EQ(run.output, platform_text(reading_line(input) + header_lines(11, 4, 24) +
                                      output_error_line(ENOENT, "opening", nowhere) + usage()));
  EXPECT_EQ(run.status, 1);
}

TEST_F(Cli, TheExampleSourceIsWhatTheToolWritesForTheExamplePicture) {
  const fs::path examples = BMP2EPD_EXAMPLES_DIR;
  // The run must succeed before the comparison means anything, so a failure ends the test here.
  ASSERT_EQ(run_tool({examples / "badge.bmp", output}).status, 0);
  // The first line holds the path of the input, which depends on where the examples lie, so it is
  // dropped from both sides.
  EXPECT_EQ(without_comment_line(read_file(output)),
            without_comment_line(platform_text(read_file(examples / "badge.c"))));
}

// Below, about and far above the output stream's buffer: a failed write in the middle of the
// text must fail the run as surely as the last flush.
TEST_F(Cli, AFullDiskFailsTheRunWhateverTheOutputSize) {
  const auto full = full_device(dir);
  // GTEST_SKIP returns from the test, so full is known to hold a path below.
  if (!full) GTEST_SKIP() << "no full device of the test's own can be made here (needs root)";
  const fs::path badge = fs::path(BMP2EPD_EXAMPLES_DIR) / "badge.bmp";
  const fs::path large = dir / "large.bmp";
  write_file(input, make_bmp(picture));
  write_file(large, make_bmp(asymmetric_picture(1500, 1000)));  // about 3 MB of C source
  const struct {
    fs::path picture;
    int width, height;
  } cases[] = {{input, 11, 4}, {badge, 296, 128}, {large, 1500, 1000}};
  // The small picture has 20 plane bytes, a few hundred characters with the head, so its failure
  // may show only at the last flush; the large one overruns the buffer many times.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture.string());
    const auto run = run_tool({c.picture, *full});
    // The opened line is expected as well: a full device opens without trouble and gives ENOSPC
    // only when written to.
    EXPECT_EQ(run.output, reading_line(c.picture) + header_lines(c.width, c.height, 24) +
                              opened_line(*full) + output_error_line(ENOSPC, "writing", *full) +
                              usage());
    EXPECT_EQ(run.status, 1);
  }
}

#ifndef _WIN32
TEST_F(Cli, ControlCharactersInTheNameReachTheConsoleButNotTheComment) {
  const fs::path odd = dir / "line\nbreak.bmp";
  write_file(odd, make_bmp(picture));
  const auto run = run_tool({odd, output});
  EXPECT_EQ(run.output, success_lines(odd, output, 11, 4));
  std::string shown = odd.string();
  // The comment differs from the real path in this one character, while the console line above is
  // expected to hold the raw line feed.
  shown[shown.find('\n')] = '?';
  EXPECT_EQ(read_file(output), reference_c_source(shown, picture));
}
#endif

#ifdef _WIN32
TEST_F(Cli, WideNamesAreOpenedAndShownAs8BitText) {
  struct WideName {
    std::wstring name;
    std::string shown;
  };
  // The first name has an 8-bit form, with \xFC for its umlaut; the second has none, so each of
  // its two characters is shown as a question mark.
  const WideName names[] = {
      {L"gr\u00FCn.bmp", "gr\xFCn.bmp"},
      {L"\u65E5\u672C.bmp", "??.bmp"},
  };
  const Picture small = asymmetric_picture(5, 2);
  for (const auto& [name, shown] : names) {
    SCOPED_TRACE(shown);
    const fs::path wide_input = dir / name;
    const fs::path wide_output = dir / (name + L".c");
    // The expected text is joined from 8-bit pieces, since the wide path itself is what the tool
    // has to convert.
    const std::string shown_input = dir.path().string() + "\\" + shown;
    const std::string shown_output = shown_input + ".c";
    write_file(wide_input, make_bmp(small));
    const auto run = run_tool({wide_input, wide_output});
    EXPECT_EQ(run.output, platform_text(success_lines(shown_input, shown_output, 5, 2)));
    EXPECT_EQ(run.status, 0);
    // The file is found under its wide name, but the comment inside it carries the 8-bit form.
    EXPECT_EQ(read_file(wide_output), platform_text(reference_c_source(shown_input, small)));
  }
}
#endif

}  // namespace
