/*
 * Checks the vectorised hex writer against text built one byte at a time with snprintf, under each
 * instruction set the suite is given, and checks the separate writer of a row's first byte.
 */
#include "c_source/hex_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/instruction_sets.h"

namespace {

using HexTextTest = test::ForEachInstructionSet;

std::string expected_text(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    // Five characters and the terminator, such as ",0x0A", fit in the eight.
    char piece[8];
    std::snprintf(piece, sizeof piece, ",0x%02X", byte);
    text += piece;
  }
  return text;
}

// Every byte value, in runs of every length up to well past a vector's sixteen; no character
// written beyond the promised slack.
TEST_P(HexTextTest, EveryByteInRunsOfEveryLength) {
  constexpr char guard = '#';
  for (std::size_t length = 0; length <= 300; ++length) {
    std::vector<std::uint8_t> bytes(length);
    // 37 is odd, so 256 consecutive values of i give 256 different bytes; adding the length makes
    // each run start elsewhere.
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + length);
    // The last 16 characters lie past the slack, so an overrun shows as a changed guard.
    std::string out(length * bmp2epd::hex_byte_length + bmp2epd::hex_text_slack + 16, guard);
    const char* end = bmp2epd::put_hex_bytes(GetParam(), bytes, out.data());
    ASSERT_EQ(end - out.data(), static_cast<std::ptrdiff_t>(length * bmp2epd::hex_byte_length));
    ASSERT_EQ(out.substr(0, length * bmp2epd::hex_byte_length), expected_text(bytes))
        << length << " bytes";
    // The slack itself may hold anything after the call, so the comparison starts beyond it.
    const std::size_t untouched = length * bmp2epd::hex_byte_length + bmp2epd::hex_text_slack;
    ASSERT_EQ(out.substr(untouched), std::string(out.size() - untouched, guard))
        << length << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(, HexTextTest, test::every_instruction_set(), test::instruction_set_name);

TEST(HexText, ARowsFirstByteHasNoComma) {
  std::string out(8, '#');
  char* end = bmp2epd::put_first_hex_byte(0xA5, out.data());
  EXPECT_EQ(std::string(out.data(), end), "0xA5");
}

}  // namespace
