// Which instruction set a run takes: the fastest that the processor has, and only one it has.
#include "planes/instruction_set.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using bmp2epd::InstructionSet;

TEST(InstructionSet, TheFastestSetThatRunsIsChosen) {
  const struct {
    const char* name;
    bool (*runs)(InstructionSet);
    InstructionSet chosen;
  } processors[] = {
      {"AVX2 and SSSE3", [](InstructionSet) { return true; }, InstructionSet::avx2},
      {"SSSE3 only", [](InstructionSet set) { return set != InstructionSet::avx2; },
       InstructionSet::ssse3},
      {"neither", [](InstructionSet set) { return set == InstructionSet::portable; },
       InstructionSet::portable},
  };
  for (const auto& processor : processors) {
    EXPECT_EQ(bmp2epd::fastest_of(processor.runs), processor.chosen) << processor.name;
  }
  EXPECT_TRUE(bmp2epd::runs_here(bmp2epd::fastest_instruction_set()));
}

// Where the test run names the processor it runs on (CI runs the tests under emulated
// processors), the choice must be that processor's.
TEST(InstructionSet, TheChoiceIsTheEmulatedProcessors) {
  const char* expected = std::getenv("BMP2EPD_TEST_INSTRUCTION_SET");
  if (expected == nullptr) GTEST_SKIP() << "BMP2EPD_TEST_INSTRUCTION_SET names no processor";
  const char* names[] = {"portable", "ssse3", "avx2"};
  EXPECT_EQ(names[static_cast<int>(bmp2epd::fastest_instruction_set())], std::string(expected));
}

}  // namespace
