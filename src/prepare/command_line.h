// bmp2epd-prepare's command line: what it asks for, or why it cannot be run.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "options/command_line_parser.h"
#include "planes/palette.h"
#include "planes/panel.h"
#include "platform/platform.h"
#include "prepare/dithering.h"
#include "prepare/fitting.h"

namespace bmp2epd {

struct PrepareOptions {
  std::optional<PanelSize> size;  // the picture's own size where not given
  Fit fit = Fit::cover;
  int rotate = 0;                       // clockwise, before fitting
  Palette palette{LayoutKind::planes};  // the panel, and the colours it shows
  Dither dither = Dither::none;
};

struct PrepareCommand {
  using Action = CommandAction;  // with run, options, picture and out are set
  Action action = Action::refused;
  std::string text;
  PrepareOptions options;
  NativeString picture;
  NativeString out;
  bool check_only = false;  // --check: the options are right, and nothing is to be done
};

// What a run is given, each as its text, before it is checked: by the command line, or by the
// page in the browser. An option that is not given is empty.
struct PrepareSettings {
  std::string picture;
  std::string out;
  std::optional<std::string> size;
  bool contain = false;
  std::string rotate = "0";
  std::string panel = "planes";
  std::optional<std::string> palette;
  std::string dither = "none";
  bool check_only = false;
};

// The arguments after the program name: options (--size, --contain, --rotate, --for, --palette,
// --dither, --check, --help, --version) and PICTURE and OUT.
PrepareCommand read_prepare_command(std::span<const NativeChar* const> args);

// The settings checked: the command to run, or the line that refuses them.
PrepareCommand prepare_command_of(const PrepareSettings& settings);

const char* dither_name(Dither dither);

}  // namespace bmp2epd
