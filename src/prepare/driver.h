// bmp2epd-prepare from the command line to the prepared picture: the steps of one run, its
// console messages and its exit status.
#pragma once

#include <cstdio>
#include <span>

#include "platform/platform.h"
#include "prepare/command_line.h"
#include "prepare/messages.h"

namespace bmp2epd {

// Prepares the picture of a checked command, printing as bmp2epd-prepare does; returns the exit
// status.
int prepare_picture(const PrepareCommand& command, const prepare::Console& console);

// Runs bmp2epd-prepare on its argument vector (program name first), printing to console and
// its warnings to warnings; returns the exit status.
int run_prepare(std::span<const NativeChar* const> args, std::FILE* console, std::FILE* warnings);

}  // namespace bmp2epd
