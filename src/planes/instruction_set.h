// The processor features that the row packer and the text writer have vector paths for. Each
// vector path gives the same bytes as the portable one; a run takes the fastest that its
// processor has.
#pragma once

// GCC and Clang build the SSSE3 and AVX2 paths for x86-64 without flags for the whole program.
// Each such function asks for the instructions itself, and a run uses it only where they exist.
#if defined(__x86_64__) && defined(__GNUC__)
#define BMP2EPD_HAS_X86_VECTORS 1
#else
#define BMP2EPD_HAS_X86_VECTORS 0
#endif

namespace bmp2epd {

// In order: each later set has the earlier ones.
enum class InstructionSet { portable, ssse3, avx2 };

// Whether this build and this processor can run the paths for it; the portable ones always.
bool runs_here(InstructionSet set);

// The fastest set for which runs says yes; the portable one where it says no to every vector set.
InstructionSet fastest_of(bool (*runs)(InstructionSet));

// The fastest set that runs here: fastest_of(runs_here). A program asks once, at its start.
InstructionSet fastest_instruction_set();

}  // namespace bmp2epd
