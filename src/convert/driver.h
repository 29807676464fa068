// bmp2epd from the command line to the C source file: the steps of one run, its console
// messages and its exit status.
#pragma once

#include <cstdio>
#include <span>

#include "planes/instruction_set.h"
#include "platform/platform.h"

namespace bmp2epd {

// Converts the BMP at input_path into the C source at output_path, printing to console as the
// tool does (its usage names program). The set must run here.
int convert_file(NativeStringView program, const NativeChar* input_path,
                 const NativeChar* output_path, std::FILE* console, InstructionSet set);

// Runs the tool on its argument vector (program name first), printing to console, and returns
// the exit status. The set must run here.
int run_bmp2epd(std::span<const NativeChar* const> args, std::FILE* console, InstructionSet set);

}  // namespace bmp2epd
