// The C source reader on hand-edited copies of the example of docs/c_source_format.md: what a C
// compiler reads as the same planes gives them, and each fault is named with the line it is on.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "c_source/reader.h"
#include "c_source/text_input.h"
#include "platform/platform.h"
#include "support/bmp_builder.h"
#include "support/reference_output.h"
#include "support/test_files.h"

namespace {

std::string cr_only() {
  std::string text = test::format_example_source;
  std::replace(text.begin(), text.end(), '\n', '\r');
  return text;
}

struct BadSource {
  std::string from, to;  // the change to the format's example
  std::int64_t line;     // where the reader finds it
  std::string message;
};

const BadSource bad_sources[] = {
    {"#define HEIGHT_PIXELS    (2)\n", "", 6, "no #define HEIGHT_PIXELS before the arrays"},
    {"(2)\n#define WIDTH_PIXELS", "(2)\n#define HEIGHT_PIXELS (2)\n#define WIDTH_PIXELS", 3,
     "HEIGHT_PIXELS is defined twice"},
    {"HEIGHT_PIXELS    (2)", "HEIGHT_PIXELS    (0)", 2,
     "HEIGHT_PIXELS is not a whole number from 1 to 2147483647"},
    {"WIDTH_PIXELS     (9)", "WIDTH_PIXELS     ((9)", 3,
     "WIDTH_PIXELS has a \"(\" without its \")\""},
    {"WIDTH_PIXELS     (9)", "WIDTH_PIXELS     (8+1)", 3,
     "WIDTH_PIXELS is an expression, which is not read: write its value, bare or in parentheses"},
    {"WIDTH_PIXELS     (9)", "WIDTH_PIXELS     (9 /* pixels */ * 1)", 3,
     "WIDTH_PIXELS is an expression, which is not read: write its value, bare or in parentheses"},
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
    {"{0x07,0xF0,0x00,", "{" + std::string(65580, ' ') + "0x07,0xF0,0x00,", 8,
     "a line longer than 65584 bytes, more than any line here can need"},
    // Bytes that run past the limit at the line's end, taken the quick way.
    {"{0x07,0xF0,0x00,", "{0x07," + std::string(65570, ' ') + "0xF0,0x00,", 8,
     "a line longer than 65584 bytes, more than any line here can need"},
    // Line ends: LF or CR LF only.
    {"(2)\n#define WIDTH_PIXELS", "(2)\r#define WIDTH_PIXELS", 2,
     "a line ends with CR alone; only LF and CR LF line ends are read"},
    // Whole files.
    {test::format_example_source, "", 1, "no Grey_2BPP array"},
    {test::format_example_source, "#define HEIGHT_PIXELS    (2)", 1, "no Grey_2BPP array"},
    // Macros that promise more than the file can hold, and an array that declares less.
    {test::format_example_source,
     "#define HEIGHT_PIXELS    (2147483647)\n#define WIDTH_PIXELS     (2147483644)\n"
     "#define WIDTH_GREY_BYTES (536870911)\n#define WIDTH_RED_BYTES  (268435456)\n"
     "\nconst unsigned char Grey_2BPP[1] PROGMEM = \n  {0x00};\n",
     6, "Grey_2BPP declares 1 elements, but the macros give 1152921501922492417"},
    {test::format_example_source, cr_only(), 1,
     "a line ends with CR alone; only LF and CR LF line ends are read"},
    {test::format_example_source, std::string(1 << 20, 'x'), 1,
     "a line longer than 65536 bytes, more than any line here can need"},
    // What a C compiler refuses, or reads otherwise than the file means.
    {"WIDTH_PIXELS     (9)", "WIDTH_PIXELS(9)", 3,
     "WIDTH_PIXELS is defined as a function-like macro: \"WIDTH_PIXELS(\" needs a blank before "
     "its \"(\""},
    {"   0x00,0x00};\n", "   0x00,0x00}; /* not closed\n", 13,
     "a comment begun with /* is not closed before the file ends"},
    {"WIDTH_PIXELS     (9)", "WIDTH_PIXELS     (9) 9", 3,
     "unexpected text after WIDTH_PIXELS's value: 9"},
    {"WIDTH_PIXELS     (9)", "WIDTH_PIXELS     9)", 3,
     "unexpected text after WIDTH_PIXELS's value: )"},
    {"{0x07,", "{0x07 0x07,", 8, "\"0x07 0x07\" in Grey_2BPP is not a byte"},
    {"{0x07,", std::string("{\0,", 3), 8, "\"\\x00\" in Grey_2BPP is not a byte"},
    {"#define WIDTH_PIXELS", "#include <x.h>\n#define WIDTH_PIXELS", 3,
     "unexpected text: #include <x.h>"},
    // Sizes up to INT32_MAX, and not beyond.
    {"HEIGHT_PIXELS    (2)", "HEIGHT_PIXELS    (2147483648)", 2,
     "HEIGHT_PIXELS is not a whole number from 1 to 2147483647"},
    {"Grey_2BPP[6]", "Grey_2BPP[2147483647]", 7,
     "Grey_2BPP declares 2147483647 elements, but the macros give 6"},
    {"Grey_2BPP[6]", "Grey_2BPP[2147483648]", 7,
     "Grey_2BPP's element count 2147483648 is not a whole number from 0 to 2147483647"},
    {"Grey_2BPP[6]", "Grey_2BPP[0x1y]", 7,
     "Grey_2BPP's element count 0x1y is not a whole number from 0 to 2147483647"},
    {"Grey_2BPP[6]", "Grey_2BPP[]", 7, "Grey_2BPP has no element count"},
    // A quote of exactly 40 bytes is whole; one more and it is cut.
    {"{0x07,", "{" + std::string(40, 'Z') + ",", 8,
     "\"" + std::string(40, 'Z') + "\" in Grey_2BPP is not a byte"},
    {"{0x07,", "{" + std::string(41, 'Z') + ",", 8,
     "\"" + std::string(40, 'Z') + "...\" in Grey_2BPP is not a byte"},
};

TEST(CSourceReader, NamesEachFaultAndItsLine) {
  for (const auto& bad : bad_sources) {
    SCOPED_TRACE(bad.message);
    std::string text = test::format_example_source;
    const auto at = text.find(bad.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, bad.from.size(), bad.to);
    const auto reading = bmp2epd::read_c_source(text);
    ASSERT_FALSE(reading);
    EXPECT_EQ(reading.error().line, bad.line);
    EXPECT_EQ(reading.error().message, bad.message);
  }
}

// Spellings that a C compiler reads as the same numbers, and comments and blanks where C allows
// them, give the same planes; the format's example as it stands is the first.
TEST(CSourceReader, ReadsNumbersCommentsAndBlanksAsACCompilerDoes) {
  const std::pair<std::string, std::string> spellings[] = {
      {"", ""},
      {"{0x07,0xF0,", "{7,240,"},
      {"{0x07,0xF0,", "{07,0360,"},
      {"{0x07,0xF0,", "{0X7,0xf0,"},
      {"{0x07,0xF0,", "{7u,240UL,"},
      {"{0x07,0xF0,", "{0x07llu,0360L,"},
      {"{0x07,0xF0,", "{ 0x07 , 0xF0 ,"},
      {"{0x07,0xF0,", "{\f0x07\v,\t0xF0,"},
      {"WIDTH_PIXELS     (9)", "WIDTH_PIXELS     (011)"},
      {"WIDTH_PIXELS     (9)", "WIDTH_PIXELS     (0x9)"},
      {"WIDTH_PIXELS     (9)", "WIDTH_PIXELS/**/( 9 ) // nine"},
      {"WIDTH_PIXELS     (9)", "WIDTH_PIXELS     9"},
      {"WIDTH_PIXELS     (9)", "WIDTH_PIXELS     ((9))"},
      {"#define WIDTH_PIXELS", "# define WIDTH_PIXELS"},
      {"#define WIDTH_PIXELS", "  #\tdefine WIDTH_PIXELS"},
      {"Grey_2BPP[6]", "Grey_2BPP[06u]"},
      {"Grey_2BPP[6]", "Grey_2BPP [ 6 ]"},
      {"0x00,0x00,0x00};", "0x00,0x00,0x00}; // the last row"},
      {"{0x07,0xF0,0x00,", "{0x07,0xF0,0x00, // row 0"},
      {"{0x07,0xF0,0x00,", "{/*x*/0x07,0xF0/* y */,0x00,"},
      {"{0x07,0xF0,0x00,", "{0x07,0xF0,0x00, /* a comment\n over two lines */"},
      {"//Source image file: \"pic.bmp\"", "/* Source image file: pic.bmp */"},
      {"   0x00,0x00};", "   0x00,0x00,\n};"},
      {"   0x00,0x00};", "   0x00,0x00,};"},
      {"   0x00,0x00};", "   0x00,0x00} ;"},
      {"PROGMEM =\n  {", "PROGMEM\n  =\n\n  {"},
      // A byte-order mark, as Notepad writes it; line splices; digraphs.
      {"//Source", "\xEF\xBB\xBF//Source"},
      {"WIDTH_PIXELS     (9)", "WIDTH_PIXELS \\\n    (9)"},
      {"WIDTH_PIXELS     (9)", "WIDTH_PIXELS \\\r\n    (9)"},
      {"#define WIDTH_PIXELS", "#\\\ndefine WIDTH_PIXELS"},
      {"{0x07,0xF0,", "{0x07, \\\n0xF0,"},
      {"Grey_2BPP[6] PROGMEM = \n  {", "Grey_2BPP<:6:> PROGMEM = \n  <%"},
      {"   0x00,0x00,0x00};", "   0x00,0x00,0x00%>;"},
      {"#define WIDTH_PIXELS", "%:define WIDTH_PIXELS"},
  };
  const auto expected = test::reference_planes(test::format_example_picture());
  for (const auto& [from, to] : spellings) {
    SCOPED_TRACE(to);
    std::string text = test::format_example_source;
    if (!from.empty()) text.replace(text.find(from), from.size(), to);
    const auto reading = bmp2epd::read_c_source(text);
    ASSERT_TRUE(reading) << reading.error().line << ": " << reading.error().message;
    EXPECT_EQ(reading->width, 9);
    EXPECT_EQ(reading->height, 2);
    EXPECT_EQ((test::Planes{reading->grey, reading->red}), expected);
  }
}

// Each byte of a wide row spelled otherwise, one at a time: a C compiler's reading of the same
// bytes gives the same planes, and a spelling that is no byte is named, wherever in the row the
// byte is (the reader takes bmp2epd's own spelling eight bytes at a time).
TEST(CSourceReader, ReadsEveryByteOfAWideRowWhereverItIsRespelled) {
  const auto picture = test::asymmetric_picture(72, 3);  // rows of 18 grey bytes
  const std::string source = test::reference_c_source("wide.bmp", picture);
  const auto expected = test::reference_planes(picture);
  const std::size_t first = source.find("{0x") + 1;
  for (std::size_t unit = 0; unit < 18; ++unit) {
    const std::size_t at = first + 5 * unit;
    const std::string byte = source.substr(at, 4);
    ASSERT_EQ(byte.substr(0, 2), "0x");
    const int value = std::stoi(byte.substr(2), nullptr, 16);
    SCOPED_TRACE("byte " + std::to_string(unit) + ", " + byte);
    for (const std::string& spelling : {"0X" + byte.substr(2), std::to_string(value), byte + " ",
                                        "0x0" + byte.substr(2), byte + "u"}) {
      std::string text = source;
      text.replace(at, 4, spelling);
      const auto reading = bmp2epd::read_c_source(text);
      ASSERT_TRUE(reading) << spelling << ": " << reading.error().message;
      EXPECT_EQ((test::Planes{reading->grey, reading->red}), expected) << spelling;
    }
    std::string text = source;
    text.replace(at, 4, "0xG" + byte.substr(3));
    const auto reading = bmp2epd::read_c_source(text);
    ASSERT_FALSE(reading);
    EXPECT_EQ(reading.error().message, "\"0xG" + byte.substr(3) + "\" in Grey_2BPP is not a byte");
  }
}

// Every integer suffix that C has, in every case mix, and ones it does not have.
TEST(CSourceReader, ReadsEveryIntegerSuffixOfCAndNoOther) {
  const std::vector<std::string> valid = {"",    "u",   "U",   "l",   "L",   "ll",  "LL", "ul",
                                          "uL",  "Ul",  "UL",  "lu",  "lU",  "Lu",  "LU", "ull",
                                          "uLL", "Ull", "ULL", "llu", "llU", "LLu", "LLU"};
  const std::vector<std::string> invalid = {"lL", "Ll", "uu", "UU", "lll", "ulu", "lul", "x", "z"};
  for (const auto& suffixes : {valid, invalid}) {
    for (const auto& suffix : suffixes) {
      SCOPED_TRACE("0x07" + suffix);
      std::string text = test::format_example_source;
      text.replace(text.find("{0x07,"), 6, "{0x07" + suffix + ",");
      const auto reading = bmp2epd::read_c_source(text);
      if (&suffixes == &valid || suffixes == valid) {
        EXPECT_TRUE(reading);
      } else {
        ASSERT_FALSE(reading);
        EXPECT_EQ(reading.error().message, "\"0x07" + suffix + "\" in Grey_2BPP is not a byte");
      }
    }
  }
}

// Comment lines that fill the text up to where the line after them starts.
std::string filler_lines(std::size_t bytes) {
  std::string text;
  while (text.size() + 1000 < bytes) text += "//" + std::string(996, 'f') + "\r\n";
  const std::size_t rest = bytes - text.size();
  text += rest >= 4 ? "//" + std::string(rest - 4, 'f') + "\r\n" : std::string(rest, '\n');
  return text;
}

// From a stream the text comes in pieces: a line, a CR LF or a long line at its limit may be
// cut between two, and the reading must be what the whole text gives.
TEST(CSourceReader, ReadsAStreamAsItReadsTheText) {
  const test::Picture picture = test::asymmetric_picture(700, 90);
  std::string crlf;
  for (const char c : test::reference_c_source("pic.bmp", picture)) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  const std::size_t piece = bmp2epd::TextInput::piece_bytes;
  const std::size_t limit = 1 << 16;
  // A comment line of exactly the limit, or one byte more, whose CR or LF is the first byte of
  // the second piece.
  const auto line_ending_at = [&](std::size_t line_end_offset, std::size_t length) {
    return filler_lines(line_end_offset - length) + "//" + std::string(length - 2, 'c') + "\r\n" +
           test::format_example_source;
  };
  const auto example = test::reference_planes(test::format_example_picture());
  const struct {
    const char* name;
    std::string text;
    std::optional<test::Planes> planes;  // nothing where both readings must fail alike
  } texts[] = {
      {"CR LF throughout", crlf, test::reference_planes(picture)},
      {"the LF in the next piece", line_ending_at(piece - 1, limit), example},
      {"the CR LF in the next piece", line_ending_at(piece, limit), example},
      {"a line one byte too long, its LF in the next piece", line_ending_at(piece - 1, limit + 1),
       std::nullopt},
  };
  for (const auto& c : texts) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    test::write_file(dir / "in.c", c.text);
    const bmp2epd::FilePtr file(std::fopen((dir / "in.c").string().c_str(), "rb"));
    const auto streamed = bmp2epd::read_c_source(file.get());
    const auto whole = bmp2epd::read_c_source(c.text);
    ASSERT_EQ(streamed.ok(), whole.ok());
    if (c.planes) {
      ASSERT_TRUE(streamed) << streamed.error().line << ": " << streamed.error().message;
      EXPECT_EQ((test::Planes{streamed->grey, streamed->red}), *c.planes);
    } else {
      ASSERT_FALSE(streamed);
      EXPECT_EQ(streamed.error().line, whole.error().line);
      EXPECT_EQ(streamed.error().message, whole.error().message);
      EXPECT_EQ(streamed.error().message,
                "a line longer than 65536 bytes, more than any line here can need");
    }
  }
}

// A fault whose text begins just before the window moves on is quoted from where it begins.
TEST(CSourceReader, QuotesAFaultThatStraddlesTheWindowsEnd) {
  const std::size_t piece = bmp2epd::TextInput::piece_bytes;
  for (const std::size_t before_end : {std::size_t{196}, std::size_t{3}, std::size_t{0}}) {
    SCOPED_TRACE(before_end);
    std::string text = test::format_example_source;
    text += filler_lines(piece - before_end - text.size()) + "oops x\n";
    const auto lines = std::count(text.begin(), text.end(), '\n');
    text += filler_lines(300);
    test::ScratchDir dir;
    test::write_file(dir / "in.c", text);
    const bmp2epd::FilePtr file(std::fopen((dir / "in.c").string().c_str(), "rb"));
    const auto streamed = bmp2epd::read_c_source(file.get());
    ASSERT_FALSE(streamed);
    EXPECT_EQ(streamed.error().line, lines);
    EXPECT_EQ(streamed.error().message, "unexpected text: oops x");
  }
}

}  // namespace
