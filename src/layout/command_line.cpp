/*
 * Turns the arguments of a run into a command to carry out, or into the one line that refuses
 * them. read_command_line lets CLI11 fill a LayoutSettings with plain text, and layout_command_of
 * checks that text, so settings gathered in another way go through the same rules. Checks run in a
 * fixed order and the first that fails ends the work, so a user sees one fault at a time. The
 * values of the choices come first, then whether they suit the layout, then the names and the
 * options that need a header. Where no name is given, identifier_for makes one from the output's
 * file name.
 */
#include "layout/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "layout/unit_writer.h"
#include "options/command_line_parser.h"

namespace bmp2epd {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Plain ASCII ranges, so the answer does not hang on the locale, and a negative char is simply
// outside them, where isalnum would be undefined for it.
bool is_identifier_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '_';
}

// A digit is refused only in first place: "a1" passes and "1a" does not. Empty text is refused
// too, which the callers of reserved_because rely on.
bool is_identifier(const std::string& text) {
  return !text.empty() && !is_digit(text[0]) &&
         std::all_of(text.begin(), text.end(), is_identifier_character);
}

// Why C or C++ keeps a name for itself, or empty: a name that begins with "_" is reserved at
// file scope, and one that holds "__" everywhere in C++.
std::string reserved_because(const std::string& name) {
  // front() needs a name that is not empty, so callers run is_identifier first.
  if (name.front() == '_') return "it begins with \"_\"";
  if (name.find("__") != std::string::npos) return "it holds \"__\"";
  return "";
}

// The headers of the C library, which a picture's header of the same name would hide from every
// file beside it that includes them: <string.h> is found in the file's own folder first where a
// compiler is given that folder with -I, as Makefiles and the Arduino IDE do.
constexpr std::array<std::string_view, 29> c_library_headers = {
    "assert.h",   "complex.h",  "ctype.h",  "errno.h",       "fenv.h",    "float.h",
    "inttypes.h", "iso646.h",   "limits.h", "locale.h",      "math.h",    "setjmp.h",
    "signal.h",   "stdalign.h", "stdarg.h", "stdatomic.h",   "stdbool.h", "stddef.h",
    "stdint.h",   "stdio.h",    "stdlib.h", "stdnoreturn.h", "string.h",  "tgmath.h",
    "threads.h",  "time.h",     "uchar.h",  "wchar.h",       "wctype.h"};

// The file name of a path, without its folders and its extension.
NativeStringView stem_of(NativeStringView path) {
  path = file_name_of(path);
  const auto dot = path.rfind(static_cast<NativeChar>('.'));
  // Only the last extension goes: "logo.tar.gz" becomes "logo.tar". A dot in first place starts no
  // extension, so ".logo" stays whole rather than becoming empty.
  if (dot != NativeStringView::npos && dot != 0) path = path.substr(0, dot);
  return path;
}

CommandLine refused(std::string line) {
  CommandLine command;
  command.action = CommandLine::Action::refused;
  command.text = std::move(line);
  return command;
}

// What the options that a layout does not take would say.
std::string option_that_does_not_apply(LayoutKind kind, bool ink_given, bool mid_given,
                                       const std::string& red, bool pad_given) {
  // The flags say whether an option was given, not what it holds, so "--ink 1" is refused here
  // although 1 is the default. An empty red stands for not given. Where several do not apply, the
  // first in this order is named.
  if (kind == LayoutKind::planes) {
    if (ink_given) return "--ink: the planes layout is bmp2epd's planes as they are";
    if (mid_given) return "--mid: the planes layout is bmp2epd's planes as they are";
    if (!red.empty()) return "--red: the planes layout is bmp2epd's planes as they are";
    if (pad_given) return "--pad: the planes layout is bmp2epd's planes as they are";
  }
  if (kind == LayoutKind::bwr && !red.empty()) {
    return "--red: the bwr layout has a red plane of its own";
  }
  if (kind == LayoutKind::bw && red == "dark-grey") {
    return "--red: dark-grey is for grey4; bw takes black or white";
  }
  if (kind == LayoutKind::grey4 && ink_given) return "--ink: grey4 has no ink bit";
  if (kind == LayoutKind::grey4 && mid_given) return "--mid: grey4 has a level for mid grey";
  return "";
}

}  // namespace

// Works in two passes: the first maps each byte of the UTF-8 stem to identifier characters, the
// second drops the underscores that would make the name reserved. "2nd--photo.c" becomes
// "2nd__photo", then "2nd_photo", then "picture_2nd_photo". Names that differ only in ASCII
// punctuation can meet: "a-b" and "a_b" both give "a_b".
std::string identifier_for(NativeStringView file_name) {
  constexpr std::string_view hex = "0123456789abcdef";
  std::string name;
  bool in_other_bytes = false;
  // Other ASCII characters become "_", and bytes beyond ASCII their hex digits, so that names
  // that differ there stay apart.
  for (const char c : native_to_utf8(stem_of(file_name))) {
    // char may be signed, and then a byte such as 0xC3 would be negative: the test against 0x80
    // would fail and the shift would not give an index into hex.
    const auto byte = static_cast<unsigned char>(c);
    if (is_identifier_character(c)) {
      name += c;
      in_other_bytes = false;
    } else if (byte >= 0x80) {
      // One "_" opens a run of such bytes, not each byte: "café" ends in the bytes C3 A9 and gives
      // "caf_c3a9".
      if (!in_other_bytes) name += '_';
      name += hex[byte >> 4];
      name += hex[byte & 15U];
      in_other_bytes = true;
    } else {
      name += '_';
      in_other_bytes = false;
    }
  }
  // Never reserved: no "__", no "_" at either end, and a letter first.
  std::string plain;
  for (const char c : name) {
    // Skips a "_" at the start or after another one, so at most one is left at the end for the
    // loop below to take off.
    if (c == '_' && (plain.empty() || plain.back() == '_')) continue;
    plain += c;
  }
  while (!plain.empty() && plain.back() == '_') plain.pop_back();
  // A stem of punctuation alone, such as "---", has nothing left by now.
  if (plain.empty()) return "picture";
  if (is_digit(plain[0])) plain.insert(0, "picture_");
  return plain;
}

CommandLine read_command_line(std::span<const NativeChar* const> args) {
  CLI::App app{
      "Writes a picture that bmp2epd converted in the layout that a display library "
      "draws, as C source.",
      "bmp2epd-layout"};
  set_up_app(app);

  LayoutSettings settings;
  // CLI11 keeps references to these strings and to the fields of settings, and writes to them
  // while parsing, so they must live until parse_command_line has returned. The initial values of
  // mid, ink and pad are not copied to settings: layout_command_of puts in the defaults itself.
  std::string name;
  std::string mid = "checker";
  std::string ink = "1";
  std::string pad = "1";
  std::string header;
  std::string size;
  std::string link_prefix;
  // The values of LAYOUT, --mid and --red are checked with the other options, in words of this
  // program's own, which a build system shows for its own options too.
  app.add_option("LAYOUT", settings.layout, layout_choices())
      ->required()
      ->type_name(choices_type(layout_names()));
  app.add_option("PLANES", settings.planes, "C source written by bmp2epd")->required();
  app.add_option("OUT", settings.out,
                 "the C source to write: with --header, the unit that defines the arrays and "
                 "the functions that read them")
      ->required();
  auto* header_option = app.add_option(
      "--header", header,
      "also writes a header for C and C++ that declares the arrays and the functions, replaced "
      "only where its text changes");
  app.add_option("--include", settings.includes,
                 "a header that the header includes too (another layout of the picture)")
      ->type_name("HEADER");
  auto* link_prefix_option = app.add_option(
      "--link-prefix", link_prefix,
      "with --header: put before every name in the link, so that pictures of one name in two "
      "libraries of a program stay apart");
  app.add_flag("--compress", settings.compress,
               "with --header: the rows compressed, read through bmp2epd_unpack.c, which the "
               "firmware compiles once");
  auto* size_option = app.add_option(
      "--size", size, "the panel's size, WIDTHxHEIGHT: planes of another size are refused");
  auto* name_option =
      app.add_option("--name", name,
                     "the prefix of the macros and arrays (default: OUT's file name without its "
                     "extension, made a C identifier that is not reserved)");
  auto* mid_option = app.add_option("--mid", mid,
                                    "mid grey on a 1-bit plane: checker (ink where "
                                    "x + y is odd), white or black")
                         ->type_name(choices_type({"checker", "white", "black"}));
  app.add_option("--red", settings.red,
                 "red without a red plane: black (bw's default) or white, or for grey4 "
                 "dark-grey (its default)")
      ->type_name(choices_type({"black", "dark-grey", "white"}));
  auto* ink_option =
      app.add_option("--ink", ink, "the bit of ink on a 1-bit plane: 1 (the default) or 0");
  app.add_option("--rotate", settings.rotate,
                 "turns the picture clockwise first: 0, 90, 180 or 270");
  auto* pad_option =
      app.add_option("--pad", pad,
                     "pads each row with paper to a multiple of N pixels, up to 65536")
          ->type_name("N");
  app.add_flag("--check", settings.check_only,
               "checks the options and exits, reading and writing no file: a build system asks "
               "it before it runs the conversion");

  // A value here means that the run ends with its text, as for help or a refusal, and settings
  // must not be used.
  if (auto stop = parse_command_line(app, args)) {
    CommandLine command;
    command.action = stop->action;
    command.text = std::move(stop->text);
    return command;
  }
  // count() tells an option that was given from one left out, which the text alone cannot: "--ink
  // 1" reads like the default, yet some layouts refuse it. It also keeps an empty name that was
  // given apart from no name, so that it is refused and not replaced by the default.
  if (name_option->count() != 0) settings.name = name;
  if (mid_option->count() != 0) settings.mid = mid;
  if (ink_option->count() != 0) settings.ink = ink;
  if (pad_option->count() != 0) settings.pad = pad;
  if (header_option->count() != 0) settings.header = header;
  if (link_prefix_option->count() != 0) settings.link_prefix = link_prefix;
  if (size_option->count() != 0) settings.size = size;
  return layout_command_of(settings);
}

CommandLine layout_command_of(const LayoutSettings& settings) {
  static const std::map<std::string, MidGrey> mids = {
      {"checker", MidGrey::checker}, {"white", MidGrey::white}, {"black", MidGrey::black}};
  static const std::map<std::string, RedAs> reds = {
      {"black", RedAs::black}, {"dark-grey", RedAs::dark_grey}, {"white", RedAs::white}};
  constexpr int most_pad = 65536;
  const auto kind = layout_kind_named(settings.layout);
  if (!kind) return refused("LAYOUT: " + settings.layout + " is not planes, bwr, bw or grey4");
  const std::string ink = settings.ink.value_or("1");
  const auto ink_value = decimal_number(ink, 1);
  if (!ink_value) return refused("--ink: " + ink + " is not 0 or 1");
  // The limit of 270 and the remainder together leave 0, 90, 180 and 270: 45 fails on the
  // remainder, and 360 is past the limit.
  const auto rotate_value = decimal_number(settings.rotate, 270);
  if (!rotate_value || *rotate_value % 90 != 0) {
    return refused("--rotate: " + settings.rotate + " is not 0, 90, 180 or 270");
  }
  const std::string pad = settings.pad.value_or("1");
  const auto pad_value = decimal_number(pad, most_pad);
  // Zero is a number that decimal_number accepts, as --ink needs, so it is refused apart: no row
  // can be padded to a multiple of 0.
  if (!pad_value || *pad_value == 0) {
    return refused("--pad: " + pad + " is not a whole number from 1 to 65536");
  }
  // This test and the next one must stay ahead of the lookups with at() below, which would throw
  // std::out_of_range for an unknown word; run_layout catches only std::bad_alloc.
  if (settings.mid && !mids.contains(*settings.mid)) {
    return refused("--mid: " + *settings.mid + " is not checker, white or black");
  }
  if (!settings.red.empty() && !reds.contains(settings.red)) {
    return refused("--red: " + settings.red + " is not black, dark-grey or white");
  }
  CommandLine command;
  // Refusals further down return a new CommandLine from refused(), so a half-filled command marked
  // as run does not get out.
  command.action = CommandLine::Action::run;
  command.options.kind = *kind;
  if (const auto line = option_that_does_not_apply(command.options.kind, settings.ink.has_value(),
                                                   settings.mid.has_value(), settings.red,
                                                   settings.pad.has_value());
      !line.empty()) {
    return refused(line);
  }
  command.options.ink = *ink_value;
  command.options.mid = mids.at(settings.mid.value_or("checker"));
  // What red becomes when not given depends on the layout, so the default comes from the rules of
  // its kind and not from a fixed word.
  command.options.red =
      settings.red.empty() ? default_rules(command.options.kind).red : reds.at(settings.red);
  command.options.rotate = *rotate_value;
  command.options.pad = *pad_value;
  command.planes = utf8_to_native(settings.planes);
  command.out = utf8_to_native(settings.out);
  // A name that was given is refused where it does not fit, not mended, since the firmware's own
  // code refers to it. The tests build on each other: is_identifier also guards the front() and
  // back() calls after it.
  if (settings.name) {
    const std::string& name = *settings.name;
    if (name.empty()) return refused("--name: the name is empty");
    if (!is_identifier(name)) return refused("--name: \"" + name + "\" is not a C identifier");
    if (const auto why = reserved_because(name); !why.empty()) {
      return refused("--name: \"" + name + "\" is a name that C keeps for itself: " + why);
    }
    // Its arrays and macros are the name, "_" and more.
    if (name.back() == '_') {
      return refused("--name: \"" + name + "\" ends with \"_\", so its arrays' names would " +
                     "hold \"__\", which C keeps for itself");
    }
  }
  // Needs command.out, set above. For an output of "build/logo.c" the name is "logo".
  command.options.name = settings.name ? *settings.name : identifier_for(command.out);
  if (!settings.includes.empty() && !settings.header) {
    return refused("--include: only a header includes headers, and --header is not given");
  }
  if (settings.header) {
    const std::string& header = *settings.header;
    // write_picture takes an empty unit.header to mean that no header was asked for, so an empty
    // path let through here would quietly write a plain layout.
    if (header.empty()) return refused("--header: the header's path is empty");
    command.unit.header = utf8_to_native(header);
    command.unit.unit_file = native_to_utf8(file_name_of(command.out));
    // Only the last part of the path counts from here on, since that is what an #include beside
    // the header would name.
    const std::string header_name = native_to_utf8(file_name_of(command.unit.header));
    if (const auto fault = include_name_fault(header_name); !fault.empty()) {
      return refused("--header: the file name \"" + header_name + "\" " + fault);
    }
    if (std::find(c_library_headers.begin(), c_library_headers.end(), header_name) !=
        c_library_headers.end()) {
      return refused("--header: " + header_name + " would hide the C library's <" + header_name +
                     "> from the files beside it: give the header another name");
    }
  }
  for (const auto& include : settings.includes) {
    if (const auto fault = include_name_fault(include); !fault.empty()) {
      return refused("--include: \"" + include + "\" " + fault);
    }
  }
  command.unit.includes = settings.includes;
  if (settings.link_prefix) {
    const std::string& link_prefix = *settings.link_prefix;
    if (!settings.header) {
      return refused("--link-prefix: only a unit's names carry one, and --header is not given");
    }
    // Unlike a name, a prefix may end with "_": names begin with a letter, given or derived, so
    // "acme_" before "logo" gives "acme_logo" with no "__" at the join. Empty text fails this test
    // too.
    if (!is_identifier(link_prefix)) {
      return refused("--link-prefix: \"" + link_prefix + "\" is not the start of a C identifier");
    }
    if (const auto why = reserved_because(link_prefix); !why.empty()) {
      return refused("--link-prefix: \"" + link_prefix +
                     "\" begins names that C keeps for itself: " + why);
    }
    command.unit.link_prefix = link_prefix;
  }
  if (settings.compress && !settings.header) {
    return refused("--compress: only a unit holds compressed rows, and --header is not given");
  }
  command.unit.compress = settings.compress;
  if (settings.size) {
    // Only the text is checked here. The size is compared with the layout's width and height in
    // write_picture, once the planes are read.
    const auto parsed_size = panel_size_of(*settings.size);
    if (!parsed_size) return refused("--size: " + *settings.size + " " + parsed_size.error());
    command.size = *parsed_size;
  }
  // Set after the checks, so --check finds the same faults in the options as a real run;
  // run_layout then stops before it opens a file.
  command.check_only = settings.check_only;
  return command;
}

}  // namespace bmp2epd
