// bmp2epd-preview end to end: it draws what bmp2epd wrote, converting its picture gives the
// same file back, and a file that is not such a source gets one line naming what is wrong.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "planes/pixel_class.h"
#include "support/bmp_builder.h"
#include "support/reference_output.h"
#include "support/test_files.h"
#include "support/tool_runner.h"

namespace {

using namespace test;
namespace fs = std::filesystem;

std::string count_lines(const Picture& picture) {
  std::uint64_t white = 0, mid_grey = 0, dark = 0, red = 0;
  for (const auto& p : picture.pixels) {
    const auto pixel = bmp2epd::classify_pixel(p.r, p.g, p.b);
    if (pixel.red) {
      ++red;
    } else if (pixel.grey_level == 0) {
      ++white;
    } else if (pixel.grey_level == 1) {
      ++mid_grey;
    } else {
      ++dark;
    }
  }
  return "white:    " + std::to_string(white) + "\nmid grey: " + std::to_string(mid_grey) +
         "\ndark:     " + std::to_string(dark) + "\nred:      " + std::to_string(red) + "\n";
}

class Preview : public testing::Test {
 protected:
  ScratchDir dir;
  const fs::path picture_bmp = dir / "picture.bmp";
  const fs::path source = dir / "picture.c";
  const fs::path preview = dir / "preview.bmp";
  const fs::path again = dir / "again.c";
};

TEST_F(Preview, ConvertingThePreviewGivesTheSameSource) {
  for (const std::int32_t width : {1, 7, 8, 9, 37, 296}) {
    for (const bool top_down : {false, true}) {
      SCOPED_TRACE(std::to_string(width) + (top_down ? ", top-down" : ", bottom-up"));
      const Picture picture = asymmetric_picture(width, 1 + width % 5);
      write_file(picture_bmp, make_bmp(picture, {.top_down = top_down}));
      ASSERT_EQ(run_tool({picture_bmp, source}).status, 0);
      const auto run = run_preview({source, preview});
      EXPECT_EQ(run.output,
                platform_text("Reading C source: " + source.string() + "\n" +
                              std::to_string(width) + " x " + std::to_string(picture.height) +
                              " pixels\n" + count_lines(picture) + "Wrote \"" + preview.string() +
                              "\" as the preview bitmap.\n"));
      EXPECT_EQ(run.status, 0);
      ASSERT_EQ(run_tool({preview, again}).status, 0);
      EXPECT_EQ(without_comment_line(read_file(again)), without_comment_line(read_file(source)));
    }
  }
}

// Grey levels 0 to 3 (2 is never written by bmp2epd, but a hand-made file may hold it) and a
// red bit over a dark level, on two rows to show the bottom-up order.
TEST_F(Preview, DrawsEachLevelAndRedInItsColour) {
  const std::string text =
      "#define HEIGHT_PIXELS    (2)\n#define WIDTH_PIXELS     (5)\n"
      "#define WIDTH_GREY_BYTES (2)\n#define WIDTH_RED_BYTES  (1)\n"
      "\nconst unsigned char Grey_2BPP[4] PROGMEM = \n  {0x1B,0xC0,\n   0xFF,0x00};\n"
      "\nconst unsigned char Red_1BPP[2] PROGMEM =\n  {0x08,\n   0x80};\n";
  const Rgb dark_grey{64, 64, 64};
  const Picture expected{
      5, 2, {white, mid_grey, dark_grey, black, red, red, black, black, black, white}};
  for (const auto& line_ends : {std::string("\n"), std::string("\r\n")}) {
    SCOPED_TRACE(line_ends == "\n" ? "LF" : "CR LF");
    std::string with_ends;
    for (const char c : text) with_ends += c == '\n' ? line_ends : std::string(1, c);
    write_file(source, with_ends);
    const auto run = run_preview({source, preview});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(
        run.output.find(platform_text("white:    2\nmid grey: 1\ndark:     5\nred:      2\n")),
        std::string::npos)
        << run.output;
    const auto bytes = read_file(preview);
    const auto builder = make_bmp(expected, {.filler = 0});
    EXPECT_EQ(bytes, std::string(builder.begin(), builder.end()));
  }
}

TEST_F(Preview, WrongArgumentCountShowsTheUsage) {
  const auto run = run_preview({source});
  EXPECT_EQ(run.output, platform_text("Usage:\n  " + preview_program_name() +
                                      " [grey2bpp_and_red1bpp] [preview]\n"
                                      "  [grey2bpp_and_red1bpp] is C source written by bmp2epd\n"
                                      "  [preview] is 24-bit BMP of what the panel shows\n"));
  EXPECT_EQ(run.status, 1);
}

// The worked example's file, line by line; each case changes it and names the line and the fault.
const char* const valid_source =
    "//Source image file: \"pic.bmp\"\n"             // 1
    "#define HEIGHT_PIXELS    (2)\n"                 // 2
    "#define WIDTH_PIXELS     (9)\n"                 // 3
    "#define WIDTH_GREY_BYTES (3)\n"                 // 4
    "#define WIDTH_RED_BYTES  (2)\n"                 // 5
    "\n"                                             // 6
    "const unsigned char Grey_2BPP[6] PROGMEM = \n"  // 7
    "  {0x07,0xF0,0x00,\n"                           // 8
    "   0x00,0x00,0x00};\n"                          // 9
    "\n"                                             // 10
    "const unsigned char Red_1BPP[4] PROGMEM =\n"    // 11
    "  {0x40,0x80,\n"                                // 12
    "   0x00,0x00};\n";                              // 13

struct BadSource {
  std::string from, to;  // the change to the valid file
  std::string error;     // the line that names it
};

const BadSource bad_sources[] = {
    {"#define HEIGHT_PIXELS    (2)\n", "", "line 6: no #define HEIGHT_PIXELS before the arrays"},
    {"(2)\n#define WIDTH_PIXELS", "(2)\n#define HEIGHT_PIXELS (2)\n#define WIDTH_PIXELS",
     "line 3: HEIGHT_PIXELS is defined twice"},
    {"HEIGHT_PIXELS    (2)", "HEIGHT_PIXELS    (0)",
     "line 2: HEIGHT_PIXELS is not a whole number from 1 to 2147483647"},
    {"WIDTH_PIXELS     (9)", "WIDTH_PIXELS     9",
     "line 3: WIDTH_PIXELS is not a number in parentheses"},
    {"WIDTH_GREY_BYTES (3)", "WIDTH_GREY_BYTES (4)",
     "line 4: WIDTH_GREY_BYTES is 4, but 9 pixels take 3"},
    {"WIDTH_RED_BYTES  (2)", "WIDTH_RED_BYTES  (1)",
     "line 5: WIDTH_RED_BYTES is 1, but 9 pixels take 2"},
    {"#define WIDTH_RED_BYTES  (2)\n", "#define WIDTH_RED_BYTES  (2)\n#define BORDER (1)\n",
     "line 6: unknown macro: #define BORDER (1)"},
    {"HEIGHT_PIXELS    (2)", "HEIGHT_PIXELS_2  (2)",
     "line 2: unknown macro: #define HEIGHT_PIXELS_2  (2)"},
    {"Grey_2BPP[6]", "Grey_2BPP[7]",
     "line 7: Grey_2BPP declares 7 elements, but the macros give 6"},
    {"{0x07,0xF0,0x00,", "{0x07,0xF0,",
     "line 8: Grey_2BPP row has 2 bytes, but WIDTH_GREY_BYTES is 3"},
    {"{0x07,0xF0,0x00,", "{0x07,0xF0,0x00,0x01,",
     "line 8: Grey_2BPP row has more than 3 bytes, but WIDTH_GREY_BYTES is 3"},
    {"   0x00,0x00,0x00};", "   0x00,0x100,0x00};", "line 9: \"0x100\" in Grey_2BPP is not a byte"},
    {"   0x00,0x00,0x00};", "   0x00,0xZZ,0x00};", "line 9: \"0xZZ\" in Grey_2BPP is not a byte"},
    {"   0x00,0x00,0x00};", "   0x00,,0x00};", "line 9: \"\" in Grey_2BPP is not a byte"},
    {"{0x07,0xF0,0x00,\n   0x00,0x00,0x00};", "{0x07,0xF0,0x00};",
     "line 8: Grey_2BPP has 1 rows, but HEIGHT_PIXELS is 2"},
    {"   0x00,0x00};", "   0x00,0x00,\n   0x00,0x00};",
     "line 14: Red_1BPP has more rows than HEIGHT_PIXELS, 2"},
    {"   0x00,0x00};\n", "   0x00,0x00\n",
     "line 13: Red_1BPP row does not end with \",\" or \"};\""},
    {"   0x00,0x00};\n", "   0x00,0x00,\n", "line 13: Red_1BPP ends without \"};\""},
    {"\nconst unsigned char Red_1BPP[4] PROGMEM =\n  {0x40,0x80,\n   0x00,0x00};\n", "",
     "line 9: no Red_1BPP array"},
    {"   0x00,0x00};\n", "   0x00,0x00};\nint x;\n", "line 14: unexpected text: int x;"},
    {"PROGMEM =\n", "=\n", "line 11: expected \"PROGMEM =\" after Red_1BPP[4]"},
    {"  {0x40", "  0x40", "line 12: expected \"{\" to open Red_1BPP"},
};

TEST_F(Preview, NamesWhatIsWrongWithAFileThatIsNotSuchASource) {
  for (const auto& bad : bad_sources) {
    SCOPED_TRACE(bad.error);
    std::string text = valid_source;
    const auto at = text.find(bad.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, bad.from.size(), bad.to);
    write_file(source, text);
    const auto run = run_preview({source, preview});
    EXPECT_EQ(run.output, platform_text("Reading C source: " + source.string() + "\nError in \"" +
                                        source.string() + "\" at " + bad.error + "\n"));
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(preview));
  }
}

TEST_F(Preview, MissingSourceShowsTheOpenError) {
  const auto run = run_preview({source, preview});
  EXPECT_EQ(run.output, platform_text("Reading C source: " + source.string() + "\nError# " +
                                      std::to_string(ENOENT) + ": " + std::strerror(ENOENT) +
                                      " reading the C source: \"" + source.string() + "\"\n"));
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(fs::exists(preview));
}

}  // namespace
