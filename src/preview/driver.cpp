#include "preview/driver.h"

#include <new>
#include <optional>
#include <span>
#include <string>

#include "bmp/bmp_headers.h"
#include "c_source/layout_reader.h"
#include "c_source/reader.h"
#include "planes/palette.h"
#include "platform/output_file.h"
#include "preview/command_line.h"
#include "preview/messages.h"
#include "preview/preview_bmp.h"
#include "preview/preview_png.h"
#include "shared/planes_input.h"

namespace bmp2epd {

namespace {

using preview::Doing;

constexpr int exit_success = 0;
constexpr int exit_failure = 1;

// The palette of the panel that a file is drawn for, or nothing once the line that says why
// not is printed.
std::optional<Palette> palette_for(LayoutKind kind, const PreviewCommand& command,
                                   const preview::Console& console) {
  const Palette ideal(kind);
  if (!command.palette) return ideal;
  auto measured = ideal.measured(*command.palette);
  if (!measured) {
    console.refused("--palette: " + measured.error());
    return std::nullopt;
  }
  return *measured;
}

// A file that bmp2epd-layout wrote, drawn as its panel shows it; a header says where its
// picture is.
int preview_layout(SourceFile& source, const PreviewCommand& command,
                   const preview::Console& console) {
  const auto layout = read_layout_source(source.input);
  if (!layout) {
    print_source_failure(console.stream(), command.source, layout.error());
    return exit_failure;
  }
  if (layout->output == LayoutOutput::header) {
    console.header_holds_no_picture(command.source, layout->unit_file);
    return exit_failure;
  }
  console.layout_file(layout->kind, layout->ink, layout->output == LayoutOutput::unit,
                      layout->compressed);
  if (command.panel && *command.panel != layout->kind) {
    console.panel_is_the_layouts(*command.panel, layout->kind);
    return exit_failure;
  }
  const auto palette = palette_for(layout->kind, command, console);
  if (!palette) return exit_failure;
  if (same_file(command.source, command.preview)) {
    console.preview_is_source(command.preview);
    return exit_failure;
  }
  return draw_preview(planes_as_the_panel_shows(*layout), *palette, command.preview,
                      console.stream());
}

}  // namespace

int preview_source(const PreviewCommand& command, const preview::Console& console) {
  print_reading_source(console.stream(), command.source);
  auto source = open_source_saying_why(console.stream(), command.source);
  if (!source) return exit_failure;
  switch (source->kind) {
    case SourceFileKind::c_source: break;
    case SourceFileKind::layout_file:
    case SourceFileKind::unit:
    case SourceFileKind::header: return preview_layout(*source, command, console);
    case SourceFileKind::bmp_picture:
    case SourceFileKind::picture:
      print_wrong_kind(console.stream(), command.source, source->kind,
                       source->input.ahead(TextInput::lookahead), "the preview");
      return exit_failure;
  }
  const auto planes = read_c_source(source->input);
  if (!planes) {
    print_source_failure(console.stream(), command.source, planes.error());
    return exit_failure;
  }
  const LayoutKind panel = command.panel.value_or(LayoutKind::planes);
  const auto palette = palette_for(panel, command, console);
  if (!palette) return exit_failure;
  if (panel != LayoutKind::planes) console.drawn_for(panel);
  // Replacing the source with its own preview would lose it for good.
  if (same_file(command.source, command.preview)) {
    console.preview_is_source(command.preview);
    return exit_failure;
  }
  return draw_preview(*planes, *palette, command.preview, console.stream());
}

int draw_preview(const SourcePlanes& planes, const Palette& palette, const NativeChar* preview_path,
                 std::FILE* console_file) {
  const preview::Console console(console_file);
  const bool png = names_a_png(preview_path);
  if (png ? !fits_a_png(planes) : !fits_a_bmp(planes)) {
    console.too_large(planes.width, planes.height);
    return exit_failure;
  }
  // The planes' own panel is counted by their classes, as it always was; another panel by the
  // colours that it shows, so that a four-grey panel's dark grey is not counted as red.
  if (palette.kind() == LayoutKind::planes) {
    console.size_and_counts(planes.width, planes.height, count_classes(planes));
  } else {
    console.size_and_colour_counts(planes.width, planes.height, palette,
                                   count_shown_colours(planes, palette));
  }
  auto output = OutputFile::open(preview_path, OpenMode::write_binary);
  if (!output) {
    console.errno_line(output.error().error_number, Doing::opening_the_preview, preview_path);
    return exit_failure;
  }
  const PreviewColours colours(palette);
  Status<SystemError> written = png ? write_preview_png(output->stream(), planes, colours)
                                    : write_preview(output->stream(), planes, colours);
  if (written) written = output->commit(RunEnd::finished);
  if (!written) {
    console.errno_line(written.error().error_number, Doing::writing_the_preview, preview_path);
    return exit_failure;
  }
  console.wrote_preview(preview_path);
  return exit_success;
}

// A preview named as a picture of another format than it is written in would be misread.
bool names_another_format(NativeStringView preview_path) {
  const std::string extension = extension_of(preview_path);
  return is_picture_extension(extension) && extension != "bmp" && extension != "png";
}

int run_preview(std::span<const NativeChar* const> args, std::FILE* console_file) {
  const preview::Console console(console_file);
  // exec may pass no arguments at all, not even a program name.
  const NativeStringView program = args.empty() ? NativeStringView() : NativeStringView(args[0]);
  // The planes take memory in proportion to the picture.
  try {
    const PreviewCommand command = read_preview_command(args.empty() ? args : args.subspan(1));
    switch (command.action) {
      case PreviewCommand::Action::usage: console.usage(program); return exit_failure;
      case PreviewCommand::Action::help: console.help(program); return exit_success;
      case PreviewCommand::Action::refused:
        console.refused(command.refusal);
        console.usage(program);
        return exit_failure;
      case PreviewCommand::Action::run: break;
    }
    if (names_another_format(command.preview)) {
      console.misnamed_preview(command.preview);
      return exit_failure;
    }
    return preview_source(command, console);
  } catch (const std::bad_alloc&) {
    console.out_of_memory();
    return exit_failure;
  }
}

}  // namespace bmp2epd
