/*
 * Hands CLI11 the arguments as UTF-8 and turns the exceptions it throws for help, version and bad
 * input into a CommandStop, so a caller only tests the returned optional.
 */
#include "options/command_line_parser.h"

#include <CLI/CLI.hpp>
#include <vector>

namespace bmp2epd {

namespace {

std::string version_line(const CLI::App& app) { return app.get_name() + " " + BMP2EPD_VERSION; }

}  // namespace

void set_up_app(CLI::App& app) {
  app.allow_windows_style_options(false);
  app.set_version_flag("--version", version_line(app));
}

std::optional<CommandStop> parse_command_line(CLI::App& app,
                                              std::span<const NativeChar* const> args) {
  // CLI11 takes UTF-8 text, with the program's name first.
  std::vector<std::string> words;
  for (const NativeChar* arg : args) words.push_back(native_to_utf8(arg));
  std::vector<const char*> argv{app.get_name().c_str()};
  // Pointers are taken only once words is complete: a push_back that reallocates could leave
  // earlier c_str() results dangling.
  for (const auto& word : words) argv.push_back(word.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::CallForHelp&) {
    return CommandStop{CommandAction::help, app.help()};
  } catch (const CLI::CallForVersion&) {
    return CommandStop{CommandAction::version, version_line(app)};
  } catch (const CLI::ParseError& error) {
    // CLI11 derives its help and version exceptions from ParseError, so this handler has to come
    // last.
    return CommandStop{CommandAction::refused, error.what()};
  }
  return std::nullopt;
}

}  // namespace bmp2epd
