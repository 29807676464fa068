// A whole conversion from a loaded picture to its C source: the rows carried from the loader
// through the packer to the writer, on every instruction set the processor has.
#include "core/conversion.h"

#include <gtest/gtest.h>

#include "support/bmp_builder.h"
#include "support/instruction_sets.h"
#include "support/reference_output.h"
#include "support/test_files.h"

namespace {

using namespace test;

struct Converted {
  bmp2epd::Status<bmp2epd::Failure<bmp2epd::ConversionReason>> status;
  std::string text;
};

// Loads the file from dir and converts it into a binary stream, so that the text is compared
// with "\n" line ends on every platform; between the two, changed(dir) may change the file.
template <typename Change>
Converted convert_file(bmp2epd::InstructionSet set, const std::vector<std::uint8_t>& file,
                       Change changed) {
  ScratchDir dir;
  write_file(dir / "in.bmp", file);
  auto loaded = bmp2epd::load_bmp((dir / "in.bmp").c_str());
  EXPECT_TRUE(loaded);
  const auto& picture = std::get<bmp2epd::Rgb24Picture>(*loaded);
  changed(dir);
  bmp2epd::Status<bmp2epd::Failure<bmp2epd::ConversionReason>> status;
  {
    const bmp2epd::FilePtr out(std::fopen((dir / "out.c").string().c_str(), "wb"));
    status = bmp2epd::convert_picture(picture, std::filesystem::path("pic.bmp").native(), out.get(),
                                      set);
  }
  return {status, read_file(dir / "out.c")};
}

Converted convert_file(bmp2epd::InstructionSet set, const std::vector<std::uint8_t>& file) {
  return convert_file(set, file, [](const ScratchDir&) {});
}

using Conversion = ForEachInstructionSet;

// Every partial byte of both planes, full bytes only, a row width that a stride pads or not,
// rows in several bands and rows read in pieces; stored both ways up, with filler bytes that
// must never be read.
TEST_P(Conversion, EveryWidthInBothRowOrders) {
  const struct {
    std::int32_t width, height;
  } sizes[] = {{1, 3}, {2, 3}, {3, 3},  {4, 3},  {5, 3},     {6, 3},      {7, 3},
               {8, 3}, {9, 3}, {16, 3}, {37, 3}, {16389, 3}, {1000, 800}, {400000, 2}};
  for (const auto& size : sizes) {
    for (const bool top_down : {false, true}) {
      SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) +
                   (top_down ? ", top-down" : ", bottom-up"));
      const Picture picture = asymmetric_picture(size.width, size.height);
      const auto converted = convert_file(GetParam(), make_bmp(picture, {.top_down = top_down}));
      EXPECT_TRUE(converted.status.ok());
      EXPECT_EQ(converted.text, reference_c_source("pic.bmp", picture));
    }
  }
}

TEST_P(Conversion, IgnoresPixelBytesBeyondTheRows) {
  const Picture picture = asymmetric_picture(5, 2);
  const auto converted = convert_file(GetParam(), make_bmp(picture, {.trailing = 64}));
  EXPECT_EQ(converted.text, reference_c_source("pic.bmp", picture));
}

INSTANTIATE_TEST_SUITE_P(, Conversion, every_instruction_set(), instruction_set_name);

// The loader checked the file, but another program may cut it short while it is converted.
TEST(ConversionOfAShrunkInput, IsAFailureOfTheInput) {
  const auto converted = convert_file(
      bmp2epd::InstructionSet::portable, make_bmp(asymmetric_picture(1000, 800)),
      [](const ScratchDir& dir) { std::filesystem::resize_file(dir / "in.bmp", 54 + 3000 * 400); });
  ASSERT_FALSE(converted.status.ok());
  EXPECT_EQ(converted.status.error().reason, bmp2epd::ConversionReason::input_cut_short);
  EXPECT_EQ(converted.status.error().error_number, 0);
}

}  // namespace
