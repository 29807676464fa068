// The C source writer from packed rows to text, on every instruction set the processor has.
#include <gtest/gtest.h>

#include <cerrno>

#include "c_source/writer.h"
#include "support/bmp_builder.h"
#include "support/instruction_sets.h"
#include "support/reference_output.h"
#include "support/test_files.h"

namespace {

using namespace test;
using bmp2epd::CSourceWriter;

// What one run of the writer leaves behind: the result of finish() and the whole file as read back
// from disk, so that a test can check the two apart.
struct Written {
  bmp2epd::Status<bmp2epd::SystemError> status;
  std::string text;
};

// Writes the planes through a binary stream, so that the text has "\n" line ends everywhere;
// each row's bytes are handed over piece_bytes at a time.
Written write_planes(bmp2epd::InstructionSet set, std::int32_t width, const Planes& planes,
                     const std::filesystem::path& shown_path = "pic.bmp",
                     std::size_t piece_bytes = SIZE_MAX) {
  // The height is worked out from the red plane, whose rows take (width + 7) / 8 bytes: at width 9
  // a row is 2 bytes, so 6 bytes of red mean 3 rows. The width must be at least 1, or the division
  // is by zero.
  const auto layout = bmp2epd::plane_layout(
      width,
      static_cast<std::int32_t>(planes.red.size() / static_cast<std::size_t>((width + 7) / 8)));
  ScratchDir dir;
  bmp2epd::Status<bmp2epd::SystemError> status;
  {
    // The stream lives only in this block, so it is gone before read_file opens the same file;
    // status is declared outside to outlast it.
    const bmp2epd::FilePtr out(std::fopen((dir / "out.c").string().c_str(), "wb"));
    auto writer = CSourceWriter::make(out.get(), layout, set);
    // An ASSERT_ macro cannot stand here, because it returns without a value and this function has
    // to return one.
    EXPECT_TRUE(writer);
    writer->write_head(shown_path.native());
    // Grey goes before red, the order in which the two arrays stand in the expected text.
    for (const auto plane : {CSourceWriter::Plane::grey, CSourceWriter::Plane::red}) {
      const bool grey = plane == CSourceWriter::Plane::grey;
      const auto row_bytes =
          static_cast<std::size_t>(grey ? layout.grey_row_bytes : layout.red_row_bytes);
      const auto& bytes = grey ? planes.grey : planes.red;
      writer->begin_plane(plane);
      for (std::size_t row = 0; row < static_cast<std::size_t>(layout.height); ++row) {
        // The default SIZE_MAX lifts at past any row after one pass, so the row goes over whole.
        // Otherwise the last piece is cut to what remains, so that it never runs into the next
        // row. A piece size of 0 would loop forever.
        for (std::size_t at = 0; at < row_bytes; at += piece_bytes) {
          writer->add_bytes(std::span(bytes).subspan(row * row_bytes + at,
                                                     std::min(piece_bytes, row_bytes - at)));
        }
        writer->end_row();
      }
    }
    status = writer->finish();
  }
  return {status, read_file(dir / "out.c")};
}

// The planes come from the reference code, not from the tool's own packer, so a mismatch here
// points at the writer.
Written write_picture(bmp2epd::InstructionSet set, const Picture& picture,
                      const std::filesystem::path& shown_path = "pic.bmp",
                      std::size_t piece_bytes = SIZE_MAX) {
  return write_planes(set, picture.width, reference_planes(picture), shown_path, piece_bytes);
}

using CSourceWriterTest = ForEachInstructionSet;

TEST_P(CSourceWriterTest, TheFormatDocumentsExampleByteForByte) {
  const auto written = write_picture(GetParam(), format_example_picture());
  EXPECT_TRUE(written.status.ok());
  EXPECT_EQ(written.text, format_example_source);
}

TEST_P(CSourceWriterTest, OneRedPixel) {
  // A single pixel still takes a full byte in each plane. Its red bit is the most significant one,
  // giving 0x80, and its two grey bits are 0, since a red pixel counts as white there.
  const auto written = write_picture(GetParam(), Picture{1, 1, {{172, 84, 84}}});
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

// Rows of every partial byte, of whole bytes only, and rows longer than the writer's own pieces,
// handed over whole or in pieces of a few bytes.
TEST_P(CSourceWriterTest, RowsOfEveryWidthWholeOrInPieces) {
  // Width 16389 gives grey rows of 4098 bytes with one pixel in the last, and red rows of 2049
  // bytes with five.
  for (const std::int32_t width : {1, 2, 3, 4, 5, 7, 8, 9, 16, 37, 16389, 40000}) {
    // At width 37 a grey row has 10 bytes, handed over as 3, 3, 3 and 1; the text must not show
    // where the pieces met.
    for (const std::size_t piece_bytes : {SIZE_MAX, std::size_t{3}, std::size_t{4096}}) {
      SCOPED_TRACE("width " + std::to_string(width) + ", pieces of " + std::to_string(piece_bytes));
      const Picture picture = asymmetric_picture(width, 3);
      const auto written = write_picture(GetParam(), picture, "pic.bmp", piece_bytes);
      EXPECT_TRUE(written.status.ok());
      EXPECT_EQ(written.text, reference_c_source("pic.bmp", picture));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, CSourceWriterTest, every_instruction_set(), instruction_set_name);

TEST(CSourceWriter, ControlCharactersInThePathCannotEndTheComment) {
  // An unchanged line feed would put "int x;" on a line of its own, as code. Each of the five
  // control characters becomes one question mark, while the quote stays as it is.
  const auto written = write_picture(bmp2epd::InstructionSet::portable, picture_from_rows({"W"}),
                                     "a\nint x;\r\x7F\x1F\t\"b.bmp");
  EXPECT_EQ(written.text.substr(0, written.text.find('\n') + 1),
            "//Source image file: \"a?int x;????\"b.bmp\"\n");
}

TEST(CSourceWriter, WritesAPathLongerThanItsTextBufferWhole) {
  const std::string path = std::string(70000, 'd') + ".bmp";
  const auto written =
      write_picture(bmp2epd::InstructionSet::portable, picture_from_rows({"R"}), path);
  EXPECT_EQ(written.text.substr(0, written.text.find('\n') + 1),
            "//Source image file: \"" + path + "\"\n");
}

// A stream that refuses every write (one opened for reading), with a text below and above
// the writer's buffer: the first failure is the result.
TEST(CSourceWriter, AFailedWriteIsTheResult) {
  // With 700 rows and five characters a byte, width 9 makes about 7 KB of text and width 2000
  // about 875 KB.
  for (const std::int32_t width : {9, 2000}) {
    SCOPED_TRACE(width);
    ScratchDir dir;
    // The file has to exist first, because mode "rb" does not create it.
    write_file(dir / "read-only.c", std::string());
    const bmp2epd::FilePtr out(std::fopen((dir / "read-only.c").string().c_str(), "rb"));
    const Picture picture = asymmetric_picture(width, 700);
    const Planes planes = reference_planes(picture);
    auto writer = CSourceWriter::make(out.get(), bmp2epd::plane_layout(width, 700),
                                      bmp2epd::InstructionSet::portable);
    ASSERT_TRUE(writer);
    writer->write_head(std::filesystem::path("pic.bmp").native());
    writer->begin_plane(CSourceWriter::Plane::red);
    const auto row_bytes = static_cast<std::size_t>((width + 7) / 8);
    for (std::size_t row = 0; row < 700; ++row) {
      writer->add_bytes(std::span(planes.red).subspan(row * row_bytes, row_bytes));
      writer->end_row();
    }
    // The calls before this one are not checked, so a failure during any of them has to be kept
    // until finish() reports it.
    const auto status = writer->finish();
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().error_number, 0);
  }
}

}  // namespace
