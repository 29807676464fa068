// bmp2epd-preview from the command line to the BMP file: the steps of one run, its console
// messages and its exit status.
#pragma once

#include <cstdio>
#include <span>

#include "c_source/reader.h"
#include "planes/palette.h"
#include "platform/platform.h"
#include "preview/command_line.h"
#include "preview/messages.h"

namespace bmp2epd {

// The steps after the source has been read: prints the picture's size and class counts to
// console, then writes the preview in the colours of palette's panel; returns the exit status.
int draw_preview(const SourcePlanes& planes, const Palette& palette, const NativeChar* preview_path,
                 std::FILE* console);

// Reads the source of a checked command and writes its preview, printing as bmp2epd-preview
// does; returns the exit status.
int preview_source(const PreviewCommand& command, const preview::Console& console);

// Runs bmp2epd-preview on its argument vector (program name first), printing to console;
// returns the exit status.
int run_preview(std::span<const NativeChar* const> args, std::FILE* console);

}  // namespace bmp2epd
