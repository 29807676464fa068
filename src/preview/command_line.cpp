/*
 * Turns the arguments into a PreviewCommand in one pass from left to right, ending at the first
 * refusal or at --help. Options are compared as UTF-8 text, while the two files keep the caller's
 * own pointers, so the arguments must outlive the command. The palette is handed on as text,
 * unchecked.
 */
#include "preview/command_line.h"

#include <vector>

namespace bmp2epd {

namespace {

PreviewCommand refused(std::string line) {
  PreviewCommand command;
  command.action = PreviewCommand::Action::refused;
  command.refusal = std::move(line);
  return command;
}

// "planes, bwr, bw or grey4".
std::string panel_choices() {
  std::string text;
  for (std::size_t i = 0; i < layout_kinds.size(); ++i) {
    if (i > 0) text += i + 1 == layout_kinds.size() ? " or " : ", ";
    text += layout_name(layout_kinds[i]);
  }
  return text;
}

}  // namespace

PreviewCommand read_preview_command(std::span<const NativeChar* const> args) {
  PreviewCommand command;
  std::vector<const NativeChar*> files;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string arg = native_to_utf8(args[i]);
    // A lone "-" or a single-dash word such as "-x" counts as a file.
    if (options_end || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      files.push_back(args[i]);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg == "--help") {
      command.action = PreviewCommand::Action::help;
      return command;
    }
    const std::size_t equals = arg.find('=');
    const std::string option = arg.substr(0, equals);
    if (option != "--for" && option != "--palette") {
      return refused("the option " + option + " is not known");
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is the value whatever it looks like: in "--for --help", "--help" is
      // taken as the panel's name and refused, and ++i keeps it from being read again.
      value = native_to_utf8(args[++i]);
    } else {
      return refused(option + " is given without a value");
    }
    if ((option == "--for" && command.panel) || (option == "--palette" && command.palette)) {
      return refused(option + " is given twice");
    }
    if (option == "--palette") {
      command.palette = value;
      continue;
    }
    command.panel = layout_kind_named(value);
    if (!command.panel) return refused("--for: " + value + " is not " + panel_choices());
  }
  // The action is still its default, usage, here.
  if (files.size() != 2) return command;
  command.action = PreviewCommand::Action::run;
  command.source = files[0];
  command.preview = files[1];
  return command;
}

}  // namespace bmp2epd
