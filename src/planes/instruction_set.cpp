/*
 * Asks the processor at run time which vector instructions it has and picks a set from the
 * answers.
 */
#include "planes/instruction_set.h"

#include <initializer_list>

namespace bmp2epd {

bool runs_here(InstructionSet set) {
  switch (set) {
    case InstructionSet::portable: return true;
#if BMP2EPD_HAS_X86_VECTORS
    case InstructionSet::ssse3: return __builtin_cpu_supports("ssse3") != 0;
    case InstructionSet::avx2: return __builtin_cpu_supports("avx2") != 0;
#else
    case InstructionSet::ssse3:
    case InstructionSet::avx2: return false;
#endif
  }
  return false;
}

InstructionSet fastest_of(bool (*runs)(InstructionSet)) {
  // List order is preference: if runs accepts just ssse3, avx2 is asked first, then ssse3 is
  // returned; portable needs no asking.
  for (const auto set : {InstructionSet::avx2, InstructionSet::ssse3}) {
    if (runs(set)) return set;
  }
  return InstructionSet::portable;
}

InstructionSet fastest_instruction_set() { return fastest_of(runs_here); }

}  // namespace bmp2epd
