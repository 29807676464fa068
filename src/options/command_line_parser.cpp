#include "options/command_line_parser.h"

#include <CLI/CLI.hpp>
#include <set>
#include <vector>

namespace bmp2epd {

namespace {

std::string version_line(const CLI::App& app) { return app.get_name() + " " + BMP2EPD_VERSION; }

// What CLI11 would misread: a word that looks like an option and names none, which it would take
// for a file and shift the files after it, or an option of one value given twice, which it
// refuses in words of its own. Options' values are passed over; after "--" every word is a file.
std::optional<std::string> misread_option(const CLI::App& app,
                                          const std::vector<std::string>& words) {
  std::set<const CLI::Option*> given;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") break;
    if (word.size() < 2 || word[0] != '-') continue;
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const CLI::Option* option = app.get_option_no_throw(name);
    if (option == nullptr) {
      return "the option " + name + " is not known (a file whose name begins with - goes after --)";
    }
    const bool repeats = option->get_items_expected_max() >= CLI::detail::expected_max_vector_size;
    if (!repeats && !given.insert(option).second) return name + " is given twice";
    // A flag takes no value: the word after it is read for itself.
    if (option->get_items_expected_max() > 0 && equals == std::string::npos) ++i;
  }
  return std::nullopt;
}

}  // namespace

void set_up_app(CLI::App& app) {
  app.allow_windows_style_options(false);
  app.set_version_flag("--version", version_line(app));
}

std::string choices_type(const std::vector<std::string>& choices) {
  std::string text = "TEXT:{";
  for (const auto& choice : choices) text += (&choice == choices.data() ? "" : ",") + choice;
  return text + "}";
}

std::optional<CommandStop> parse_command_line(CLI::App& app,
                                              std::span<const NativeChar* const> args) {
  // CLI11 takes UTF-8 text, with the program's name first.
  std::vector<std::string> words;
  for (const NativeChar* arg : args) words.push_back(native_to_utf8(arg));
  if (auto misread = misread_option(app, words)) {
    return CommandStop{CommandAction::refused, std::move(*misread)};
  }
  std::vector<const char*> argv{app.get_name().c_str()};
  for (const auto& word : words) argv.push_back(word.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::CallForHelp&) {
    return CommandStop{CommandAction::help, app.help()};
  } catch (const CLI::CallForVersion&) {
    return CommandStop{CommandAction::version, version_line(app)};
  } catch (const CLI::ParseError& error) {
    return CommandStop{CommandAction::refused, error.what()};
  }
  return std::nullopt;
}

}  // namespace bmp2epd
