#include "platform/platform.h"

#include <gtest/gtest.h>

namespace {

struct WideCase {
  std::wstring wide;
  std::string bytes;
};

TEST(WideTo8Bit, LatinOneIsKeptAndEverythingElseIsAQuestionMark) {
  const auto w = [](std::initializer_list<unsigned> units) {
    std::wstring text;
    for (const unsigned u : units) text += static_cast<wchar_t>(u);
    return text;
  };
  const WideCase cases[] = {
      {L"", ""},
      {L"plain.bmp", "plain.bmp"},
      {w({'g', 'r', 0xFC, 'n'}), "gr\xFCn"},  // ü becomes its one byte
      {w({0x01, 0x7F, 0x80, 0xFF}), "\x01\x7F\x80\xFF"},
      {w({0x100, 'x'}), "?x"},                  // the first character past U+00FF
      {w({0x65E5, 0x672C, '.', 'b'}), "??.b"},  // 日本
      {w({0xD83D, 0xDE00, 'a'}), "?a"},         // one character in two UTF-16 units
      {w({0xD83D, 'a'}), "?a"},                 // a high surrogate alone
      {w({0xDE00, 0xD83D}), "??"},              // the units in the wrong order
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bmp2epd::wide_to_8bit(c.wide), c.bytes) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
