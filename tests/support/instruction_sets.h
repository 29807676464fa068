// A fixture for tests that run once for each instruction set's path, skipping those that this
// build or processor lacks.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "planes/instruction_set.h"

namespace test {

inline std::string name_of(bmp2epd::InstructionSet set) {
  switch (set) {
    case bmp2epd::InstructionSet::portable: return "Portable";
    case bmp2epd::InstructionSet::ssse3: return "Ssse3";
    case bmp2epd::InstructionSet::avx2: return "Avx2";
  }
  return "Unknown";
}

}  // namespace test

namespace bmp2epd {

// How GoogleTest shows a test's instruction set: by its name, not its bytes.
inline void PrintTo(InstructionSet set, std::ostream* out) { *out << test::name_of(set); }

}  // namespace bmp2epd

namespace test {

class ForEachInstructionSet : public testing::TestWithParam<bmp2epd::InstructionSet> {
 protected:
  void SetUp() override {
    if (!bmp2epd::runs_here(GetParam())) GTEST_SKIP() << "this build or processor lacks it";
  }
};

inline auto every_instruction_set() {
  using bmp2epd::InstructionSet;
  return testing::Values(InstructionSet::portable, InstructionSet::ssse3, InstructionSet::avx2);
}

inline std::string instruction_set_name(
    const testing::TestParamInfo<bmp2epd::InstructionSet>& set) {
  return name_of(set.param);
}

}  // namespace test
