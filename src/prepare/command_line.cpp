/*
 * Turns the command line into a checked PrepareCommand in two steps. read_prepare_command lets
 * CLI11 collect the options as plain settings, and prepare_command_of then checks those settings
 * and converts them into the values that the run uses. Neither step prints: a refusal comes back
 * as a command whose action is refused and whose text is the line to show. The first check that
 * fails decides that line.
 */
#include "prepare/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <vector>

namespace bmp2epd {

namespace {

// Both the help's list of names and the lookup in prepare_command_of go through this array, so a
// new Dither can be chosen only once it is here and in dither_name.
constexpr std::array<Dither, 3> dithers = {Dither::none, Dither::floyd_steinberg, Dither::atkinson};

// Starts from a fresh command, so that nothing already filled in by the checks travels with a
// refusal.
PrepareCommand refused(std::string line) {
  PrepareCommand command;
  command.action = PrepareCommand::Action::refused;
  command.text = std::move(line);
  return command;
}

std::vector<std::string> dither_names() {
  std::vector<std::string> names;
  for (const Dither dither : dithers) names.emplace_back(dither_name(dither));
  return names;
}

}  // namespace

// The one spelling of each name, for the help as well as for matching what the user typed.
const char* dither_name(Dither dither) {
  switch (dither) {
    case Dither::none: return "none";
    case Dither::floyd_steinberg: return "floyd-steinberg";
    case Dither::atkinson: return "atkinson";
  }
  return "";
}

PrepareCommand read_prepare_command(std::span<const NativeChar* const> args) {
  CLI::App app{
      "Makes a picture ready for a panel: a 24-bit BMP in the panel's colours, which bmp2epd "
      "converts as it looks.",
      "bmp2epd-prepare"};
  set_up_app(app);

  // CLI11 keeps references to these variables and writes to them while parsing, so they must
  // outlive that call. What the user leaves out keeps the value it has here.
  PrepareSettings settings;
  // size and palette are parsed into strings of their own, because their settings are optional and
  // are set only when the option was given.
  std::string size;
  std::string palette;
  app.add_option("PICTURE", settings.picture,
                 "PNG, JPEG, GIF (its first frame), BMP (not compressed with RLE), TGA, PPM or "
                 "PGM")
      ->required();
  app.add_option("OUT", settings.out, "the 24-bit BMP file to write")->required();
  auto* size_option =
      app.add_option("--size", size,
                     "the panel's size, WIDTHxHEIGHT: the picture fills it, centred, and what "
                     "is left over is cut (default: the picture's own size)");
  app.add_flag("--contain", settings.contain,
               "with --size: the whole picture fits inside the panel, the rest white");
  app.add_option("--rotate", settings.rotate,
                 "turns the picture clockwise first: 0, 90, 180 or 270");
  // type_name changes only what the help shows; the value itself is checked in prepare_command_of.
  app.add_option("--for", settings.panel,
                 "the panel's colours: planes (white, mid grey, black and red; the default), "
                 "bwr (white, black, red), bw (white, black) or grey4 (white, light grey, "
                 "dark grey, black)")
      ->type_name(choices_type(layout_names()));
  auto* palette_option = app.add_option(
      "--palette", palette,
      "the colours that the panel really shows, as measured, for dithering to aim at: every "
      "colour of the panel, such as white=#e8e4d8,black=#262626,red=#b4302c (default: the "
      "ideal colours)");
  app.add_option("--dither", settings.dither,
                 "none (each pixel its nearest colour; the default), floyd-steinberg or "
                 "atkinson")
      ->type_name(choices_type(dither_names()));
  app.add_flag("--check", settings.check_only,
               "checks the options and exits, reading and writing no file: a build system asks "
               "it before it runs the preparation");

  // A parse that ends the run hands over its own action and text, and the settings are then not
  // looked at.
  if (auto stop = parse_command_line(app, args)) {
    PrepareCommand command;
    command.action = stop->action;
    command.text = std::move(stop->text);
    return command;
  }

  // count() tells an option that was given from one left out, which an empty string alone could
  // not.
  if (size_option->count() != 0) settings.size = size;
  if (palette_option->count() != 0) settings.palette = palette;
  return prepare_command_of(settings);
}

// Works on the settings alone and opens no file. The order matters in two places: --size comes
// before --contain, and --for before --palette, since the later one builds on the earlier.
PrepareCommand prepare_command_of(const PrepareSettings& settings) {
  PrepareCommand command;
  command.action = PrepareCommand::Action::run;
  const auto rotate_value = decimal_number(settings.rotate, 270);
  // Text that is no acceptable number and a number between the quarter turns get the same answer:
  // 45 leaves a remainder of 45 and is refused, 180 leaves 0.
  if (!rotate_value || *rotate_value % 90 != 0) {
    return refused("--rotate: " + settings.rotate + " is not 0, 90, 180 or 270");
  }
  command.options.rotate = *rotate_value;
  if (settings.size) {
    const auto parsed_size = panel_size_of(*settings.size);
    if (!parsed_size) return refused("--size: " + *settings.size + " " + parsed_size.error());
    command.options.size = *parsed_size;
    // The limit is on the product, not on either side, and a size of exactly most_picture_pixels
    // passes.
    if (command.options.size->width * command.options.size->height > most_picture_pixels) {
      return refused("--size: " + *settings.size + " is more pixels than the " +
                     std::to_string(most_picture_pixels) + " that a picture may have");
    }
  }
  if (settings.contain) {
    // Without a size there is nothing to fit into, so the flag alone is refused rather than
    // ignored.
    if (!command.options.size)
      return refused("--contain: fits the picture to --size, which is not given");
    command.options.fit = Fit::contain;
  }
  const auto panel = layout_kind_named(settings.panel);
  if (!panel) return refused("--for: " + settings.panel + " is not planes, bwr, bw or grey4");
  command.options.palette = Palette(*panel);
  if (settings.palette) {
    // Starts from the palette of the chosen panel, so the same text can be accepted for one --for
    // and refused for another.
    auto measured = command.options.palette.measured(*settings.palette);
    if (!measured) return refused("--palette: " + measured.error());
    command.options.palette = *measured;
  }
  // The whole name must match, letter case included: "Atkinson" is refused.
  const auto dither = std::find_if(dithers.begin(), dithers.end(),
                                   [&](Dither d) { return settings.dither == dither_name(d); });
  if (dither == dithers.end()) {
    return refused("--dither: " + settings.dither + " is not none, floyd-steinberg or atkinson");
  }
  command.options.dither = *dither;
  command.picture = utf8_to_native(settings.picture);
  command.out = utf8_to_native(settings.out);
  // Tested after the options, so a wrong option is reported before an empty path.
  if (settings.picture.empty()) return refused("PICTURE: the path is empty");
  if (settings.out.empty()) return refused("OUT: the path is empty");
  // Set only once every check has passed, so --check refuses just what a real run would refuse
  // here.
  command.check_only = settings.check_only;
  return command;
}

}  // namespace bmp2epd
