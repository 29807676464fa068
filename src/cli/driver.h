// One conversion from the command line to the C source file, with its console messages.
#pragma once

#include <span>

#include "platform/platform.h"

namespace bmp2epd {

// Prints the four usage lines with the program name as it was invoked.
void print_usage(NativeStringView program_name);

// Runs the tool on its argument vector (program name first) and returns the exit status.
int run_bmp2epd(std::span<const NativeChar* const> args);

}  // namespace bmp2epd
