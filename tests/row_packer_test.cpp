#include "planes/row_packer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "planes/pixel_class.h"
#include "planes/plane_layout.h"
#include "support/instruction_sets.h"

namespace {

using bmp2epd::InstructionSet;

using RowPackerTest = test::ForEachInstructionSet;

constexpr std::uint8_t guard = 0xEE;

// Packs width stored pixels (blue, green, red) and checks every pixel's bits against its
// class, the bits after the last pixel zero, and nothing written past either row.
void expect_packed_as_classified(InstructionSet set, const std::vector<std::uint8_t>& stored,
                                 std::size_t width) {
  const auto grey_bytes = static_cast<std::size_t>(bmp2epd::grey_row_bytes(std::int64_t(width)));
  const auto red_bytes = static_cast<std::size_t>(bmp2epd::red_row_bytes(std::int64_t(width)));
  std::vector<std::uint8_t> grey(grey_bytes + 16, guard);
  std::vector<std::uint8_t> red(red_bytes + 16, guard);
  bmp2epd::pack_row(set, stored.data(), width, {grey.data(), red.data()});

  for (std::size_t x = 0; x < grey_bytes * bmp2epd::grey_pixels_a_byte; ++x) {
    const auto at = static_cast<std::int64_t>(x);
    const unsigned level =
        (grey[static_cast<std::size_t>(bmp2epd::grey_byte_of(at))] >> bmp2epd::grey_shift_of(at)) &
        3;
    const unsigned expected =
        x < width
            ? bmp2epd::classify_pixel(stored[3 * x + 2], stored[3 * x + 1], stored[3 * x]).level
            : 0;
    ASSERT_EQ(level, expected) << "grey, pixel " << x << " of " << width;
  }
  for (std::size_t x = 0; x < red_bytes * bmp2epd::red_pixels_a_byte; ++x) {
    const auto at = static_cast<std::int64_t>(x);
    const unsigned bit =
        (red[static_cast<std::size_t>(bmp2epd::red_byte_of(at))] >> bmp2epd::red_shift_of(at)) & 1;
    const unsigned expected =
        x < width &&
        bmp2epd::classify_pixel(stored[3 * x + 2], stored[3 * x + 1], stored[3 * x]).red;
    ASSERT_EQ(bit, expected) << "red, pixel " << x << " of " << width;
  }
  for (std::size_t i = grey_bytes; i < grey.size(); ++i) ASSERT_EQ(grey[i], guard) << "grey +" << i;
  for (std::size_t i = red_bytes; i < red.size(); ++i) ASSERT_EQ(red[i], guard) << "red +" << i;
}

TEST_P(RowPackerTest, EveryColourPacksAsItsClass) {
  // One row for each red value, holding every green and blue beside it.
  constexpr std::size_t width = 65536;
  std::vector<std::uint8_t> stored(3 * width);
  for (unsigned red = 0; red < 256; ++red) {
    for (std::size_t x = 0; x < width; ++x) {
      stored[3 * x] = static_cast<std::uint8_t>(x);
      stored[3 * x + 1] = static_cast<std::uint8_t>(x >> 8);
      stored[3 * x + 2] = static_cast<std::uint8_t>(red);
    }
    SCOPED_TRACE("red " + std::to_string(red));
    expect_packed_as_classified(GetParam(), stored, width);
    if (HasFatalFailure()) return;
  }
}

TEST_P(RowPackerTest, EveryWidthFillsItsBytesAndNoMore) {
  // Values from both sides of every band edge, so that each pixel may take any class.
  constexpr std::uint8_t edges[] = {0, 84, 85, 86, 170, 171, 172, 255};
  std::mt19937 random(7);
  for (std::size_t width = 1; width <= 100; ++width) {
    // Exactly the row's bytes, so that a sanitizer sees any read past them.
    std::vector<std::uint8_t> stored(3 * width);
    for (auto& byte : stored) byte = edges[random() % std::size(edges)];
    expect_packed_as_classified(GetParam(), stored, width);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(, RowPackerTest, test::every_instruction_set(),
                         test::instruction_set_name);

}  // namespace
