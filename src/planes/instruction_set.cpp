#include "planes/instruction_set.h"

namespace bmp2epd {

bool runs_here(InstructionSet set) {
  switch (set) {
    case InstructionSet::portable:
      return true;
    case InstructionSet::ssse3:
#if BMP2EPD_HAS_SSSE3
      return __builtin_cpu_supports("ssse3") != 0;
#else
      return false;
#endif
  }
  return false;
}

InstructionSet fastest_instruction_set() {
  return runs_here(InstructionSet::ssse3) ? InstructionSet::ssse3 : InstructionSet::portable;
}

}  // namespace bmp2epd
