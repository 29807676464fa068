#include "layout/driver.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <vector>

#include "layout/command_line.h"
#include "layout/layout_writer.h"
#include "layout/library_layout.h"
#include "layout/messages.h"
#include "layout/unit_writer.h"
#include "platform/output_file.h"
#include "shared/planes_input.h"

namespace bmp2epd {

namespace {

using layout::Doing;

constexpr int exit_success = 0;
constexpr int exit_failure = 1;

// The decoder of compressed rows, where a firmware finds it: installed beside this program, in
// share/bmp2epd/firmware under its prefix, or in the source tree that this program was built
// from. Empty where neither has it.
NativeString installed_decoder() {
  const std::filesystem::path file = "bmp2epd_unpack.c";
  std::vector<std::filesystem::path> places;
  if (const auto program = running_program_path()) {
    places.push_back(std::filesystem::path(*program).parent_path().parent_path() / "share" /
                     "bmp2epd" / "firmware" / file);
  }
  places.push_back(std::filesystem::path(BMP2EPD_SOURCE_FIRMWARE_DIR) / file);
  for (const auto& place : places) {
    std::error_code error;
    if (std::filesystem::is_regular_file(place, error)) return place.lexically_normal().native();
  }
  return {};
}

// The header first: a failed run then leaves the unit older than its picture, so that a build
// tool runs it again.
bool write_header(const CommandLine& command, const LibraryLayout& layout,
                  const layout::Console& console) {
  const NativeChar* header_path = command.unit.header.c_str();
  // Replacing the planes or the unit with the header would lose them.
  const auto is_another_file = [&] {
    if (same_file(header_path, command.planes.c_str())) {
      console.header_is_source(header_path);
      return false;
    }
    if (same_path(header_path, command.out.c_str())) {
      console.header_is_unit(header_path);
      return false;
    }
    return true;
  };
  if (!is_another_file()) return false;
  std::error_code error;
  const bool existed = std::filesystem::exists(header_path, error);
  const auto written =
      replace_if_changed(header_path, unit_header_text(layout, command.options, command.unit));
  if (!written) {
    console.errno_line(written.error().error_number, Doing::writing_the_header, header_path);
    return false;
  }
  // Two names of one file that only a file system knows as one (a name in another case where
  // case does not count): the unit must not replace the header, nor the header stay in its
  // place.
  if (!is_another_file()) {
    if (!existed) std::filesystem::remove(header_path, error);
    return false;
  }
  console.wrote_header(header_path, *written);
  return true;
}

}  // namespace

int write_picture(const CommandLine& command, const layout::Console& console, InstructionSet set) {
  const NativeChar* planes_path = command.planes.c_str();
  const NativeChar* out_path = command.out.c_str();
  const auto planes = read_planes_saying_why(console.stream(), planes_path, "bmp2epd-layout");
  if (!planes) return exit_failure;
  const bool unit = !command.unit.header.empty();
  // Replacing the planes with their own layout would lose them for good.
  if (same_file(planes_path, out_path)) {
    console.layout_is_source(out_path, unit);
    return exit_failure;
  }
  const LibraryLayout layout(*planes, command.options);
  if (command.size &&
      (layout.width() != command.size->width || layout.height() != command.size->height)) {
    console.wrong_size(layout, *command.size);
    return exit_failure;
  }
  if (unit && !write_header(command, layout, console)) return exit_failure;
  auto output = OutputFile::open(out_path, OpenMode::write_text);
  if (!output) {
    console.errno_line(output.error().error_number,
                       unit ? Doing::opening_the_unit : Doing::opening_the_layout, out_path);
    return exit_failure;
  }
  UnitBytes bytes;
  Status<SystemError> written;
  if (unit) {
    auto unit_written =
        write_unit(output->stream(), layout, command.options, command.unit, command.planes,
                   native_to_utf8(file_name_of(command.unit.header)), set);
    if (unit_written) {
      bytes = *unit_written;
    } else {
      written = unit_written.error();
    }
  } else {
    written = write_layout(output->stream(), layout, command.options, command.planes, set);
    for (const LayoutArray& array : layout.arrays()) {
      const std::int64_t rows = array.row_bytes * layout.height();
      bytes.push_back(
          {command.options.name + "_" + std::string(array.suffix), rows, rows, 0, false, ""});
    }
  }
  // A unit whose text is the same is kept, so that nothing is compiled again.
  bool replaced = true;
  if (written) {
    auto committed = output->commit_if_changed(RunEnd::finished);
    if (committed) {
      replaced = *committed;
    } else {
      written = committed.error();
    }
  }
  if (!written) {
    console.errno_line(written.error().error_number,
                       unit ? Doing::writing_the_unit : Doing::writing_the_layout, out_path);
    return exit_failure;
  }
  console.wrote_layout(out_path, layout, command.options, bytes, replaced);
  if (std::any_of(bytes.begin(), bytes.end(), [](const ArrayBytes& a) { return a.compressed; })) {
    console.decoder_is(installed_decoder());
  }
  return exit_success;
}

int run_layout(std::span<const NativeChar* const> args, std::FILE* console_file,
               InstructionSet set) {
  const layout::Console console(console_file);
  // exec may pass no arguments at all, not even a program name.
  const NativeStringView program = args.empty() ? NativeStringView() : NativeStringView(args[0]);
  try {
    const CommandLine command = read_command_line(args.empty() ? args : args.subspan(1));
    switch (command.action) {
      case CommandLine::Action::help:
      case CommandLine::Action::version: console.text(command.text); return exit_success;
      case CommandLine::Action::refused:
        console.refused(command.text);
        console.usage(program);
        return exit_failure;
      case CommandLine::Action::run: break;
    }
    if (command.check_only) return exit_success;
    return write_picture(command, console, set);
  } catch (const std::bad_alloc&) {
    console.out_of_memory();
    return exit_failure;
  }
}

}  // namespace bmp2epd
