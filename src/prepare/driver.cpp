/*
 * Runs the command end to end: the arguments become a PrepareCommand, and prepare_picture takes
 * its picture through decoding, turning, fitting and reduction to palette indices, which write_bmp
 * streams out as a 24-bit BMP. Each step works on the result of the one before, so their order
 * matters. Failures are printed through the Console and end the run with exit_failure. A collapse
 * into one colour is reported after the output is committed and leaves the status at success.
 */
#include "prepare/driver.h"

#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "bmp/bmp_headers.h"
#include "platform/output_file.h"
#include "prepare/command_line.h"
#include "prepare/dithering.h"
#include "prepare/fitting.h"
#include "prepare/messages.h"
#include "prepare/picture.h"

namespace bmp2epd {

namespace {

using prepare::Doing;

constexpr int exit_success = 0;
constexpr int exit_failure = 1;

// Bottom-up rows of 3 bytes a pixel, blue, green, red, each padded to 4 bytes, each pixel the
// colour of the class that carries its panel colour. A piece of a row at a time: memory does not
// grow with a row's width.
Status<SystemError> write_bmp(std::FILE* out, const PanelPicture& picture, const Palette& palette) {
  const auto headers = rgb24_file_headers(static_cast<std::int32_t>(picture.width),
                                          static_cast<std::int32_t>(picture.height));
  if (auto written = write_all(out, *headers); !written) return written;
  const auto width = static_cast<std::size_t>(picture.width);
  // Five pixels take 15 bytes, so their row gets 1 byte of padding; four take 12 and get none.
  const auto padding = static_cast<std::size_t>(rgb24_stride(width)) - 3 * width;
  // Rounded down to whole pixels, so that no pixel is split between two pieces.
  constexpr std::size_t pixels_a_piece = file_piece_bytes / 3;
  std::vector<std::uint8_t> piece(3 * std::min(width, pixels_a_piece) + padding, 0);
  for (std::int64_t y = picture.height - 1; y >= 0; --y) {
    const std::uint8_t* indices = picture.indices.data() + static_cast<std::size_t>(y) * width;
    for (std::size_t first = 0; first < width; first += pixels_a_piece) {
      const std::size_t count = std::min(pixels_a_piece, width - first);
      for (std::size_t x = 0; x < count; ++x) {
        const Rgb colour = palette.colours()[indices[first + x]].written;
        piece[3 * x] = colour.b;
        piece[3 * x + 1] = colour.g;
        piece[3 * x + 2] = colour.r;
      }
      // The row's padding, zeros, goes with its last piece.
      const std::size_t bytes = 3 * count + (first + count == width ? padding : 0);
      // The buffer is reused, so after a short last piece these bytes may still hold colours from
      // a longer piece before it.
      if (first + count == width) std::fill_n(piece.data() + 3 * count, padding, std::uint8_t{0});
      if (auto written = write_all(out, std::span(piece.data(), bytes)); !written) return written;
    }
  }
  return {};
}

}  // namespace

int prepare_picture(const PrepareCommand& command, const prepare::Console& console) {
  const NativeChar* picture_path = command.picture.c_str();
  const NativeChar* out_path = command.out.c_str();
  // Replacing the picture with its prepared self would lose it for good.
  if (same_file(picture_path, out_path)) {
    console.output_is_picture(out_path);
    return exit_failure;
  }
  // A BMP named as a picture of another format would be misread.
  if (const std::string extension = extension_of(out_path);
      is_picture_extension(extension) && extension != "bmp" && extension != "dib") {
    console.misnamed_output(out_path);
    return exit_failure;
  }
  auto decoded = read_picture(picture_path);
  if (!decoded) {
    console.picture_fault(picture_path, decoded.error());
    return exit_failure;
  }
  // Upright first, so that the rotation asked for counts from the picture as it is meant to be
  // seen; fitting follows, so that the size applies to the turned picture.
  Picture picture = turned(upright(std::move(*decoded)), command.options.rotate);
  if (command.options.size) {
    picture = fitted(std::move(picture), *command.options.size, command.options.fit);
  }
  const Palette& palette = command.options.palette;
  // Last of the picture steps, since scaling afterwards would mix palette colours into ones the
  // panel lacks.
  const PanelPicture prepared = in_panel_colours(picture, palette, command.options.dither);

  auto output = OutputFile::open(out_path, OpenMode::write_binary);
  if (!output) {
    console.errno_line(output.error().error_number, Doing::opening_the_output, out_path);
    return exit_failure;
  }
  Status<SystemError> written = write_bmp(output->stream(), prepared, palette);
  // Reached only when every write succeeded; a failed commit is reported below just as a failed
  // write is.
  if (written) written = output->commit(RunEnd::finished);
  if (!written) {
    console.errno_line(written.error().error_number, Doing::writing_the_output, out_path);
    return exit_failure;
  }
  console.wrote(out_path, prepared.width, prepared.height, command.options);
  if (command.options.dither == Dither::none) {
    // Compares with the turned and fitted picture, whose pixels match the prepared ones index for
    // index.
    if (const auto collapse = collapse_of(picture, prepared, palette)) {
      console.collapsed(out_path, *collapse, palette);
    }
  }
  return exit_success;
}

int run_prepare(std::span<const NativeChar* const> args, std::FILE* console_file,
                std::FILE* warnings_file) {
  const prepare::Console console(console_file, warnings_file);
  try {
    // An empty span has no program name to skip, and subspan(1) on it would be undefined.
    const PrepareCommand command = read_prepare_command(args.empty() ? args : args.subspan(1));
    switch (command.action) {
      case PrepareCommand::Action::help:
      case PrepareCommand::Action::version: console.text(command.text); return exit_success;
      case PrepareCommand::Action::refused: console.refused(command.text); return exit_failure;
      case PrepareCommand::Action::run: break;
    }
    // Refused settings have already returned failure above, so a check succeeds here without
    // touching either file.
    if (command.check_only) return exit_success;
    return prepare_picture(command, console);
  } catch (const std::bad_alloc&) {
    // Also reached when the resizer fails, which fitting turns into bad_alloc.
    console.out_of_memory();
    return exit_failure;
  }
}

}  // namespace bmp2epd
