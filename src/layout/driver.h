// bmp2epd-layout from the command line to the C source file: the steps of one run, its console
// messages and its exit status.
#pragma once

#include <cstdio>
#include <span>

#include "layout/command_line.h"
#include "layout/messages.h"
#include "planes/instruction_set.h"
#include "platform/platform.h"

namespace bmp2epd {

// Writes the layout file, or the unit and its header, of a checked command, printing as
// bmp2epd-layout does; returns the exit status. The set must run here.
int write_picture(const CommandLine& command, const layout::Console& console, InstructionSet set);

// Runs bmp2epd-layout on its argument vector (program name first), printing to console;
// returns the exit status. The set must run here.
int run_layout(std::span<const NativeChar* const> args, std::FILE* console, InstructionSet set);

}  // namespace bmp2epd
