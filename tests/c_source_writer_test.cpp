#include "planes/c_source_writer.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "bmp/bmp_headers.h"
#include "support/bmp_builder.h"
#include "support/reference_output.h"
#include "support/test_files.h"

namespace {

using namespace test;

struct Written {
  int status;
  std::string text;
};

// Runs the writer on a built file's header and pixel block, through a binary stream so that
// the text is compared with "\n" line ends on every platform.
Written write_from_file_bytes(const std::vector<std::uint8_t>& file,
                              const std::filesystem::path& shown_path = "pic.bmp") {
  const auto header = bmp2epd::parse_info_header(std::span(file).subspan<14, 40>());
  const std::uint32_t offset = bmp2epd::parse_file_header(std::span(file).first<14>()).bfOffBits;
  const auto pixels = std::span(file).subspan(offset, header.biSizeImage);
  ScratchDir dir;
  const auto out_path = dir / "out.c";
  int status = 0;
  {
    const bmp2epd::FilePtr out(std::fopen(out_path.string().c_str(), "wb"));
    status = bmp2epd::write_c_source(out.get(), shown_path.native(), header, pixels);
  }
  return {status, read_file(out_path)};
}

TEST(CSourceWriter, WorkedExampleByteForByte) {
  const Rgb light_grey{171, 171, 171};
  const Rgb yellow{255, 255, 0};
  Picture picture{9, 2, {white, red, mid_grey, black, yellow, light_grey, white, white, red}};
  picture.pixels.resize(18, white);

  const auto written = write_from_file_bytes(make_bmp(picture));
  EXPECT_EQ(written.status, 0);
  EXPECT_EQ(written.text,
            "//Source image file: \"pic.bmp\"\n"
            "#define HEIGHT_PIXELS    (2)\n"
            "#define WIDTH_PIXELS     (9)\n"
            "#define WIDTH_GREY_BYTES (3)\n"
            "#define WIDTH_RED_BYTES  (2)\n"
            "\n"
            "const unsigned char Grey_2BPP[6] PROGMEM = \n"
            "  {0x07,0xF0,0x00,\n"
            "   0x00,0x00,0x00};\n"
            "\n"
            "const unsigned char Red_1BPP[4] PROGMEM =\n"
            "  {0x40,0x80,\n"
            "   0x00,0x00};\n");
}

TEST(CSourceWriter, OneRedPixel) {
  const auto written = write_from_file_bytes(make_bmp(Picture{1, 1, {{172, 84, 84}}}));
  EXPECT_EQ(written.text,
            "//Source image file: \"pic.bmp\"\n"
            "#define HEIGHT_PIXELS    (1)\n"
            "#define WIDTH_PIXELS     (1)\n"
            "#define WIDTH_GREY_BYTES (1)\n"
            "#define WIDTH_RED_BYTES  (1)\n"
            "\n"
            "const unsigned char Grey_2BPP[1] PROGMEM = \n"
            "  {0x00};\n"
            "\n"
            "const unsigned char Red_1BPP[1] PROGMEM =\n"
            "  {0x80};\n");
}

// Every partial byte of both planes, full bytes only, a row width that a stride pads or not,
// and a row whose text is written in several pieces; stored both ways up, with filler bytes
// that must never be read.
TEST(CSourceWriter, PacksEveryWidthInBothRowOrders) {
  for (const std::int32_t width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 37, 16389}) {
    for (const bool top_down : {false, true}) {
      SCOPED_TRACE("width " + std::to_string(width) + (top_down ? ", top-down" : ", bottom-up"));
      const Picture picture = asymmetric_picture(width, 3);
      const auto written = write_from_file_bytes(make_bmp(picture, {.top_down = top_down}));
      EXPECT_EQ(written.status, 0);
      EXPECT_EQ(written.text, reference_c_source("pic.bmp", picture));
    }
  }
}

TEST(CSourceWriter, IgnoresPixelBytesBeyondTheRows) {
  const Picture picture = asymmetric_picture(5, 2);
  const auto written = write_from_file_bytes(make_bmp(picture, {.trailing = 64}));
  EXPECT_EQ(written.text, reference_c_source("pic.bmp", picture));
}

TEST(CSourceWriter, ControlCharactersInThePathCannotEndTheComment) {
  const Picture picture = picture_from_rows({"W"});
  const auto written = write_from_file_bytes(make_bmp(picture), "a\nint x;\r\x7F\x1F\t\"b.bmp");
  EXPECT_EQ(written.text.substr(0, written.text.find('\n') + 1),
            "//Source image file: \"a?int x;????\"b.bmp\"\n");
}

TEST(CSourceWriter, WritesAPathLongerThanItsTextBufferWhole) {
  const std::string path = std::string(70000, 'd') + ".bmp";
  const auto written = write_from_file_bytes(make_bmp(picture_from_rows({"R"})), path);
  EXPECT_EQ(written.text.substr(0, written.text.find('\n') + 1),
            "//Source image file: \"" + path + "\"\n");
}

TEST(CSourceWriter, RefusesABlockShorterThanItsRows) {
  auto file = make_bmp(asymmetric_picture(5, 4));
  put_u32(file, at::biSizeImage, 16 * 4 - 1);
  const auto written = write_from_file_bytes(file);
  EXPECT_EQ(written.status, EINVAL);
  EXPECT_EQ(written.text, "");
}

}  // namespace
