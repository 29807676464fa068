// What bmp2epd-layout and bmp2epd-prepare share in reading their command lines with CLI11:
// the app that both set up the same way, and what parsing it asks for.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace CLI {
class App;
}  // namespace CLI

namespace bmp2epd {

// What a command line asks a program to do.
enum class CommandAction {
  run,      // the options are set
  help,     // text is the help
  version,  // text is the version line
  refused,  // text is the line that names what is wrong
};

// The help or version line to print, or the line that says why the command line is refused.
struct CommandStop {
  CommandAction action = CommandAction::refused;
  std::string text;
};

// Sets the app up as both programs want it: options spelled the POSIX way on every system, and
// --version, which prints "<the app's name> <version>".
void set_up_app(CLI::App& app);

// How the help shows an option of a few values: "TEXT:{a,b,c}". The program checks the value
// itself, so that a wrong one is refused in its words.
std::string choices_type(const std::vector<std::string>& choices);

// Parses the arguments after the program name into the app's options. Nothing where the
// program is to run; else what it prints instead.
std::optional<CommandStop> parse_command_line(CLI::App& app,
                                              std::span<const NativeChar* const> args);

}  // namespace bmp2epd
