// The preview's reader on hand-damaged copies of the README's example: each fault is named
// with the line it is on.
#include "preview/c_source_reader.h"

#include <gtest/gtest.h>

#include "support/reference_output.h"

namespace {

struct BadSource {
  std::string from, to;  // the change to the README's example
  int line;              // where the reader finds it
  std::string message;
};

const BadSource bad_sources[] = {
    {"#define HEIGHT_PIXELS    (2)\n", "", 6, "no #define HEIGHT_PIXELS before the arrays"},
    {"(2)\n#define WIDTH_PIXELS", "(2)\n#define HEIGHT_PIXELS (2)\n#define WIDTH_PIXELS",
     3, "HEIGHT_PIXELS is defined twice"},
    {"HEIGHT_PIXELS    (2)", "HEIGHT_PIXELS    (0)",
     2, "HEIGHT_PIXELS is not a whole number from 1 to 2147483647"},
    {"WIDTH_PIXELS     (9)", "WIDTH_PIXELS     9",
     3, "WIDTH_PIXELS is not a number in parentheses"},
    {"WIDTH_GREY_BYTES (3)", "WIDTH_GREY_BYTES (4)",
     4, "WIDTH_GREY_BYTES is 4, but 9 pixels take 3"},
    {"WIDTH_RED_BYTES  (2)", "WIDTH_RED_BYTES  (1)",
     5, "WIDTH_RED_BYTES is 1, but 9 pixels take 2"},
    {"#define WIDTH_RED_BYTES  (2)\n", "#define WIDTH_RED_BYTES  (2)\n#define BORDER (1)\n",
     6, "unknown macro: #define BORDER (1)"},
    {"HEIGHT_PIXELS    (2)", "HEIGHT_PIXELS_2  (2)",
     2, "unknown macro: #define HEIGHT_PIXELS_2  (2)"},
    {"Grey_2BPP[6]", "Grey_2BPP[7]",
     7, "Grey_2BPP declares 7 elements, but the macros give 6"},
    {"{0x07,0xF0,0x00,", "{0x07,0xF0,",
     8, "Grey_2BPP row has 2 bytes, but WIDTH_GREY_BYTES is 3"},
    {"{0x07,0xF0,0x00,", "{0x07,0xF0,0x00,0x01,",
     8, "Grey_2BPP row has more than 3 bytes, but WIDTH_GREY_BYTES is 3"},
    {"   0x00,0x00,0x00};", "   0x00,0x100,0x00};", 9, "\"0x100\" in Grey_2BPP is not a byte"},
    {"   0x00,0x00,0x00};", "   0x00,0xZZ,0x00};", 9, "\"0xZZ\" in Grey_2BPP is not a byte"},
    {"   0x00,0x00,0x00};", "   0x00,,0x00};", 9, "\"\" in Grey_2BPP is not a byte"},
    {"{0x07,0xF0,0x00,\n   0x00,0x00,0x00};", "{0x07,0xF0,0x00};",
     8, "Grey_2BPP has 1 rows, but HEIGHT_PIXELS is 2"},
    {"   0x00,0x00};", "   0x00,0x00,\n   0x00,0x00};",
     14, "Red_1BPP has more rows than HEIGHT_PIXELS, 2"},
    {"   0x00,0x00};\n", "   0x00,0x00\n",
     13, "Red_1BPP row does not end with \",\" or \"};\""},
    {"   0x00,0x00};\n", "   0x00,0x00,\n", 13, "Red_1BPP ends without \"};\""},
    {"\nconst unsigned char Red_1BPP[4] PROGMEM =\n  {0x40,0x80,\n   0x00,0x00};\n", "",
     9, "no Red_1BPP array"},
    {"   0x00,0x00};\n", "   0x00,0x00};\nint x;\n", 14, "unexpected text: int x;"},
    {"PROGMEM =\n", "=\n", 11, "expected \"PROGMEM =\" after Red_1BPP[4]"},
    {"  {0x40", "  0x40", 12, "expected \"{\" to open Red_1BPP"},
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

TEST(CSourceReader, ReadsTheREADMEsExample) {
  const auto reading = bmp2epd::read_c_source(test::readme_example_source);
  ASSERT_TRUE(reading.planes);
  EXPECT_EQ(reading.planes->width, 9);
  EXPECT_EQ(reading.planes->height, 2);
  EXPECT_EQ((test::Planes{reading.planes->grey, reading.planes->red}),
            test::reference_planes(test::readme_example_picture()));
}

}  // namespace
