// bmp2epd-prepare from the command line to the prepared picture: the steps of one run, its
// console messages and its exit status.
#pragma once

#include <cstdio>
#include <span>

#include "platform/platform.h"

namespace bmp2epd {

// Runs bmp2epd-prepare on its argument vector (program name first), printing to console and
// its warnings to warnings; returns the exit status.
int run_prepare(std::span<const NativeChar* const> args, std::FILE* console, std::FILE* warnings);

}  // namespace bmp2epd
