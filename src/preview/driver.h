// One preview from the command line to the BMP file, with its console messages.
#pragma once

#include <span>

#include "platform/platform.h"
#include "preview/c_source_reader.h"

namespace bmp2epd {

// Prints the four usage lines with the program name as it was invoked.
void print_preview_usage(NativeStringView program_name);

// The steps after the source has been read: prints the picture's size and class counts, then
// writes the preview; returns the exit status.
int draw_preview(const SourcePlanes& planes, const NativeChar* preview_path);

// Runs bmp2epd-preview on its argument vector (program name first); returns the exit status.
int run_preview(std::span<const NativeChar* const> args);

}  // namespace bmp2epd
