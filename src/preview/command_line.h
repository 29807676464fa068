// bmp2epd-preview's command line: its two files and the panel that they are drawn for. Read by
// hand: the preview depends on nothing beyond the standard library and zlib.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "planes/panel.h"
#include "platform/platform.h"

namespace bmp2epd {

struct PreviewCommand {
  enum class Action {
    run,      // source and preview are set
    usage,    // the wrong number of files
    help,     // --help
    refused,  // refusal says why
  };
  Action action = Action::usage;
  std::string refusal;
  std::optional<LayoutKind> panel;     // --for: the panel that the planes were prepared for
  std::optional<std::string> palette;  // --palette, checked once the panel is known
  const NativeChar* source = nullptr;
  const NativeChar* preview = nullptr;
};

// The arguments after the program name: --for PANEL and --palette COLOURS (or --for=PANEL and
// --palette=COLOURS) anywhere, --help, and the two files; after "--" every argument is a file.
PreviewCommand read_preview_command(std::span<const NativeChar* const> args);

}  // namespace bmp2epd
