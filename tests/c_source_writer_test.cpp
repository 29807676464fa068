#include "planes/c_source_writer.h"

#include <gtest/gtest.h>

#include <cstring>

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

// The picture as the loader hands it over: the built file's header, geometry and rows.
bmp2epd::Rgb24Picture picture_from_file_bytes(const std::vector<std::uint8_t>& file) {
  const auto header = bmp2epd::parse_info_header(std::span(file).subspan<14, 40>());
  const std::uint32_t offset = bmp2epd::parse_file_header(std::span(file).first<14>()).bfOffBits;
  const auto geometry = bmp2epd::rgb24_geometry(header);
  EXPECT_TRUE(geometry);
  auto pixels = bmp2epd::PixelBlock::allocate(file.size() - offset);
  EXPECT_TRUE(pixels);
  std::memcpy(pixels->data(), file.data() + offset, pixels->size());
  return {header, *geometry, std::move(*pixels)};
}

// Runs the writer on a built file's picture, through a binary stream so that the text is
// compared with "\n" line ends on every platform.
Written write_from_file_bytes(const std::vector<std::uint8_t>& file,
                              const std::filesystem::path& shown_path = "pic.bmp") {
  const auto picture = picture_from_file_bytes(file);
  ScratchDir dir;
  const auto out_path = dir / "out.c";
  int status = 0;
  {
    const bmp2epd::FilePtr out(std::fopen(out_path.string().c_str(), "wb"));
    status = bmp2epd::write_c_source(out.get(), shown_path.native(), picture);
  }
  return {status, read_file(out_path)};
}

TEST(CSourceWriter, TheREADMEsExampleByteForByte) {
  const auto written = write_from_file_bytes(make_bmp(readme_example_picture()));
  EXPECT_EQ(written.status, 0);
  EXPECT_EQ(written.text, readme_example_source);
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

}  // namespace
