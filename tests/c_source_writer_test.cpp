#include "planes/c_source_writer.h"

#include <gtest/gtest.h>


#include "bmp/bmp_headers.h"
#include "support/bmp_builder.h"
#include "support/reference_output.h"
#include "support/test_files.h"

namespace {

using namespace test;

struct Written {
  bmp2epd::WriteResult result;
  std::string text;
};

// The picture as the loader hands it over, from a built file in dir: its header, its geometry
// and its rows, read from the file while it is written. The folder must outlive the picture.
bmp2epd::Rgb24Picture picture_in(const ScratchDir& dir, const std::vector<std::uint8_t>& file) {
  const auto header = bmp2epd::parse_info_header(std::span(file).subspan<14, 40>());
  const std::uint32_t offset = bmp2epd::parse_file_header(std::span(file).first<14>()).bfOffBits;
  const auto geometry = bmp2epd::rgb24_geometry(header);
  EXPECT_TRUE(geometry);
  write_file(dir / "in.bmp", file);
  std::FILE* stream = std::fopen((dir / "in.bmp").string().c_str(), "rb");
  return {header, *geometry, bmp2epd::PixelRows(stream, bmp2epd::FilePtr(stream), offset,
                                                geometry->stride)};
}

Written write_picture(const bmp2epd::Rgb24Picture& picture,
                      const std::filesystem::path& shown_path = "pic.bmp") {
  ScratchDir dir;
  const auto out_path = dir / "out.c";
  bmp2epd::WriteResult result;
  {
    const bmp2epd::FilePtr out(std::fopen(out_path.string().c_str(), "wb"));
    result = bmp2epd::write_c_source(out.get(), shown_path.native(), picture);
  }
  return {result, read_file(out_path)};
}

// Runs the writer on a built file's picture, through a binary stream so that the text is
// compared with "\n" line ends on every platform.
Written write_from_file_bytes(const std::vector<std::uint8_t>& file,
                              const std::filesystem::path& shown_path = "pic.bmp") {
  ScratchDir dir;
  const auto picture = picture_in(dir, file);
  return write_picture(picture, shown_path);
}

TEST(CSourceWriter, TheREADMEsExampleByteForByte) {
  const auto written = write_from_file_bytes(make_bmp(readme_example_picture()));
  EXPECT_EQ(written.result.failure, bmp2epd::WriteResult::Failure::none);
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
      EXPECT_EQ(written.result.failure, bmp2epd::WriteResult::Failure::none);
      EXPECT_EQ(written.text, reference_c_source("pic.bmp", picture));
    }
  }
}

// Rows are read a band of about a megabyte at a time, from the file's end for a bottom-up one.
TEST(CSourceWriter, ReadsRowsBandByBandInBothRowOrders) {
  for (const bool top_down : {false, true}) {
    SCOPED_TRACE(top_down ? "top-down" : "bottom-up");
    const Picture picture = asymmetric_picture(1000, 800);  // 3000-byte rows: three bands
    const auto written = write_from_file_bytes(make_bmp(picture, {.top_down = top_down}));
    EXPECT_EQ(written.text, reference_c_source("pic.bmp", picture));
  }
}

// The loader checked the file, but another program may cut it short while it is converted.
TEST(CSourceWriter, AnInputThatShrankIsAFailureOfTheInput) {
  ScratchDir dir;
  const auto picture = picture_in(dir, make_bmp(asymmetric_picture(1000, 800)));
  std::filesystem::resize_file(dir / "in.bmp", 54 + 3000 * 400);
  const auto written = write_picture(picture);
  EXPECT_EQ(written.result.failure, bmp2epd::WriteResult::Failure::input);
  EXPECT_EQ(written.result.error_number, 0);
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
