// bmp2epd-layout's command line: what it asks for, or why it cannot be run.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "layout/layout_options.h"
#include "options/command_line_parser.h"
#include "platform/platform.h"

namespace bmp2epd {

struct CommandLine {
  using Action = CommandAction;  // with run, options, planes and out are set
  Action action = Action::refused;
  std::string text;
  LayoutOptions options;
  UnitOptions unit;
  std::optional<PanelSize> size;  // the size that the planes must have, where given
  NativeString planes;
  NativeString out;
};

// The arguments after the program name: options (--name, --mid, --red, --ink, --rotate, --pad,
// --header, --include, --link-prefix, --compress, --size, --help, --version) and LAYOUT, PLANES
// and OUT.
CommandLine read_command_line(std::span<const NativeChar* const> args);

// A C identifier made of a file name without its extension: every other character becomes "_",
// and one that would begin with a digit begins with "_".
std::string identifier_for(NativeStringView file_name);

}  // namespace bmp2epd
