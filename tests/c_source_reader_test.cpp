// The preview's reader on hand-damaged copies of the README's example: each fault is named
// with the line it is on.
#include "preview/c_source_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/platform.h"
#include "support/reference_output.h"
#include "support/test_files.h"

namespace {

struct BadSource {
  std::string from, to;  // the change to the README's example
  std::int64_t line;     // where the reader finds it
  std::string message;
};

const BadSource bad_sources[] = {
    {"#define HEIGHT_PIXELS    (2)\n", "", 6, "no #define HEIGHT_PIXELS before the arrays"},
    {"(2)\n#define WIDTH_PIXELS", "(2)\n#define HEIGHT_PIXELS (2)\n#define WIDTH_PIXELS", 3,
     "HEIGHT_PIXELS is defined twice"},
    {"HEIGHT_PIXELS    (2)", "HEIGHT_PIXELS    (0)", 2,
     "HEIGHT_PIXELS is not a whole number from 1 to 2147483647"},
    {"WIDTH_PIXELS     (9)", "WIDTH_PIXELS     9", 3,
     "WIDTH_PIXELS is not a number in parentheses"},
    {"WIDTH_GREY_BYTES (3)", "WIDTH_GREY_BYTES (4)", 4,
     "WIDTH_GREY_BYTES is 4, but 9 pixels take 3"},
    {"WIDTH_RED_BYTES  (2)", "WIDTH_RED_BYTES  (1)", 5,
     "WIDTH_RED_BYTES is 1, but 9 pixels take 2"},
    {"#define WIDTH_RED_BYTES  (2)\n", "#define WIDTH_RED_BYTES  (2)\n#define BORDER (1)\n", 6,
     "unknown macro: #define BORDER (1)"},
    {"HEIGHT_PIXELS    (2)", "HEIGHT_PIXELS_2  (2)", 2,
     "unknown macro: #define HEIGHT_PIXELS_2  (2)"},
    {"Grey_2BPP[6]", "Grey_2BPP[7]", 7, "Grey_2BPP declares 7 elements, but the macros give 6"},
    {"{0x07,0xF0,0x00,", "{0x07,0xF0,", 8, "Grey_2BPP row has 2 bytes, but WIDTH_GREY_BYTES is 3"},
    {"{0x07,0xF0,0x00,", "{0x07,0xF0,0x00,0x01,", 8,
     "Grey_2BPP row has more than 3 bytes, but WIDTH_GREY_BYTES is 3"},
    {"   0x00,0x00,0x00};", "   0x00,0x100,0x00};", 9, "\"0x100\" in Grey_2BPP is not a byte"},
    {"   0x00,0x00,0x00};", "   0x00,0xZZ,0x00};", 9, "\"0xZZ\" in Grey_2BPP is not a byte"},
    {"   0x00,0x00,0x00};", "   0x00,,0x00};", 9, "\"\" in Grey_2BPP is not a byte"},
    {"{0x07,0xF0,0x00,\n   0x00,0x00,0x00};", "{0x07,0xF0,0x00};", 8,
     "Grey_2BPP has 1 rows, but HEIGHT_PIXELS is 2"},
    {"   0x00,0x00};", "   0x00,0x00,\n   0x00,0x00};", 14,
     "Red_1BPP has more rows than HEIGHT_PIXELS, 2"},
    {"   0x00,0x00};\n", "   0x00,0x00\n", 13, "Red_1BPP row does not end with \",\" or \"};\""},
    {"   0x00,0x00};\n", "   0x00,0x00,\n", 13, "Red_1BPP ends without \"};\""},
    {"\nconst unsigned char Red_1BPP[4] PROGMEM =\n  {0x40,0x80,\n   0x00,0x00};\n", "", 9,
     "no Red_1BPP array"},
    {"   0x00,0x00};\n", "   0x00,0x00};\nint x;\n", 14, "unexpected text: int x;"},
    {"PROGMEM =\n", "=\n", 11, "expected \"PROGMEM =\" after Red_1BPP[4]"},
    {"  {0x40", "  0x40", 12, "expected \"{\" to open Red_1BPP"},
    // Numbers are C integer constants; anything else is refused.
    {"{0x07,", "{08,", 8, "\"08\" in Grey_2BPP is not a byte"},
    {"{0x07,", "{0377u1,", 8, "\"0377u1\" in Grey_2BPP is not a byte"},
    {"{0x07,", "{0x,", 8, "\"0x\" in Grey_2BPP is not a byte"},
    {"{0x07,", "{-1,", 8, "\"-1\" in Grey_2BPP is not a byte"},
    {"{0x07,", "{0b111,", 8, "\"0b111\" in Grey_2BPP is not a byte"},
    {"{0x07,", "{0400,", 8, "\"0400\" in Grey_2BPP is not a byte"},
    {"{0x07,", "{7uu,", 8, "\"7uu\" in Grey_2BPP is not a byte"},
    {"WIDTH_PIXELS     (9)", "WIDTH_PIXELS     (09)", 3,
     "WIDTH_PIXELS is not a whole number from 1 to 2147483647"},
    // What a message echoes of the file is short and escaped.
    {"{0x07,", "{" + std::string(100, 'Z') + ",", 8,
     "\"" + std::string(40, 'Z') + "...\" in Grey_2BPP is not a byte"},
    {"{0x07,", "{0x\x1B[2J\xC3\xA9,", 8, "\"0x\\x1B[2J\\xC3\\xA9\" in Grey_2BPP is not a byte"},
    {"#define WIDTH_RED_BYTES  (2)\n",
     "#define WIDTH_RED_BYTES  (2)\n#define " + std::string(100, 'B') + "\n", 6,
     "unknown macro: #define " + std::string(40, 'B') + "..."},
    {"   0x00,0x00};\n", "   0x00,0x00};\n\x7F\x1B]0;title\x07\n", 14,
     "unexpected text: \\x7F\\x1B]0;title\\x07"},
    // No line is longer than its place can need: short before the arrays, and room for a
    // row's bytes with blanks in them.
    {"pic.bmp", std::string(70000, 'p'), 1,
     "a line longer than 65536 bytes, more than any line here can need"},
    {"{0x07,0xF0,0x00,", "{0x07,0xF0,0x00," + std::string(70000, ' '), 8,
     "a line longer than 65584 bytes, more than any line here can need"},
    // Line ends: LF or CR LF only.
    {"(2)\n#define WIDTH_PIXELS", "(2)\r#define WIDTH_PIXELS", 2,
     "a line ends with CR alone; only LF and CR LF line ends are read"},
};

TEST(CSourceReader, NamesEachFaultAndItsLine) {
  for (const auto& bad : bad_sources) {
    SCOPED_TRACE(bad.message);
    std::string text = test::readme_example_source;
    const auto at = text.find(bad.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, bad.from.size(), bad.to);
    const auto reading = bmp2epd::read_c_source(text);
    EXPECT_FALSE(reading.planes);
    EXPECT_EQ(reading.error.line, bad.line);
    EXPECT_EQ(reading.error.message, bad.message);
  }
}

// Whole files rather than one change.
TEST(CSourceReader, NamesTheFaultOfWholeFiles) {
  std::string cr_only = test::readme_example_source;
  std::replace(cr_only.begin(), cr_only.end(), '\n', '\r');
  const struct {
    const char* name;
    std::string text;
    std::int64_t line;
    std::string message;
  } cases[] = {
      {"empty", "", 1, "no Grey_2BPP array"},
      {"CR line ends", cr_only, 1,
       "a line ends with CR alone; only LF and CR LF line ends are read"},
      {"no line end at all", std::string(1 << 20, 'x'), 1,
       "a line longer than 65536 bytes, more than any line here can need"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reading = bmp2epd::read_c_source(c.text);
    EXPECT_FALSE(reading.planes);
    EXPECT_EQ(reading.error.line, c.line);
    EXPECT_EQ(reading.error.message, c.message);
  }
}

// Spellings that a C compiler reads as the same numbers give the same planes.
TEST(CSourceReader, ReadsNumbersAsACCompilerDoes) {
  const std::pair<std::string, std::string> spellings[] = {
      {"{0x07,0xF0,", "{7,240,"},
      {"{0x07,0xF0,", "{07,0360,"},
      {"{0x07,0xF0,", "{0X7,0xf0,"},
      {"{0x07,0xF0,", "{7u,240UL,"},
      {"{0x07,0xF0,", "{0x07llu,0360L,"},
      {"{0x07,0xF0,", "{ 0x07 , 0xF0 ,"},
      {"WIDTH_PIXELS     (9)", "WIDTH_PIXELS     (011)"},
      {"WIDTH_PIXELS     (9)", "WIDTH_PIXELS     (0x9)"},
      {"Grey_2BPP[6]", "Grey_2BPP[06u]"},
  };
  const auto expected = test::reference_planes(test::readme_example_picture());
  for (const auto& [from, to] : spellings) {
    SCOPED_TRACE(to);
    std::string text = test::readme_example_source;
    text.replace(text.find(from), from.size(), to);
    const auto reading = bmp2epd::read_c_source(text);
    ASSERT_TRUE(reading.planes) << reading.error.line << ": " << reading.error.message;
    EXPECT_EQ((test::Planes{reading.planes->grey, reading.planes->red}), expected);
  }
}

// From a stream the text comes in pieces: a line, or a CR LF, may be cut between two.
TEST(CSourceReader, ReadsAStreamAsItReadsTheText) {
  const test::Picture picture = test::asymmetric_picture(700, 90);
  std::string crlf;
  for (const char c : test::reference_c_source("pic.bmp", picture)) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  // A first line that puts the CR of its CR LF at the last byte of the first piece.
  std::string cut_crlf = "//" + std::string((1 << 16) - 3, 'c') + "\r\n";
  cut_crlf += test::readme_example_source;
  const std::pair<std::string, test::Planes> texts[] = {
      {crlf, test::reference_planes(picture)},
      {cut_crlf, test::reference_planes(test::readme_example_picture())},
  };
  for (const auto& [text, planes] : texts) {
    test::ScratchDir dir;
    test::write_file(dir / "in.c", text);
    const bmp2epd::FilePtr file(std::fopen((dir / "in.c").string().c_str(), "rb"));
    const auto reading = bmp2epd::read_c_source(file.get());
    ASSERT_TRUE(reading.planes) << reading.error.line << ": " << reading.error.message;
    EXPECT_EQ((test::Planes{reading.planes->grey, reading.planes->red}), planes);
  }
}

TEST(CSourceReader, ReadsTheREADMEsExample) {
  const auto reading = bmp2epd::read_c_source(test::readme_example_source);
  ASSERT_TRUE(reading.planes);
  EXPECT_EQ(reading.planes->width, 9);
  EXPECT_EQ(reading.planes->height, 2);
  EXPECT_EQ((test::Planes{reading.planes->grey, reading.planes->red}),
            test::reference_planes(test::readme_example_picture()));
}

}  // namespace
