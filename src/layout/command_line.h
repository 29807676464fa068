// bmp2epd-layout's command line: what it asks for, or why it cannot be run.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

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
  bool check_only = false;  // --check: the options are right, and nothing is to be done
};

// What a run is given, each as its text, before it is checked: by the command line, or by the
// page in the browser. An option that is not given is empty.
struct LayoutSettings {
  std::string layout;
  std::string planes;
  std::string out;
  std::optional<std::string> name;
  std::optional<std::string> mid;
  std::string red;  // empty where not given
  std::optional<std::string> ink;
  std::string rotate = "0";
  std::optional<std::string> pad;
  std::optional<std::string> header;
  std::vector<std::string> includes;
  std::optional<std::string> link_prefix;
  bool compress = false;
  std::optional<std::string> size;
  bool check_only = false;
};

// The settings checked: the command to run, or the line that refuses them.
CommandLine layout_command_of(const LayoutSettings& settings);

// The arguments after the program name: options (--name, --mid, --red, --ink, --rotate, --pad,
// --header, --include, --link-prefix, --compress, --size, --check, --help, --version) and LAYOUT,
// PLANES and OUT.
CommandLine read_command_line(std::span<const NativeChar* const> args);

// A C identifier made of a file name without its extension: every other character becomes "_",
// and one that would begin with a digit begins with "_".
std::string identifier_for(NativeStringView file_name);

}  // namespace bmp2epd
