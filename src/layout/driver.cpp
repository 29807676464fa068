#include "layout/driver.h"

#include <new>

#include "c_source/reader.h"
#include "layout/command_line.h"
#include "layout/layout_writer.h"
#include "layout/library_layout.h"
#include "layout/messages.h"
#include "platform/output_file.h"

namespace bmp2epd {

namespace {

using layout::Doing;

constexpr int exit_success = 0;
constexpr int exit_failure = 1;

int write_picture(const CommandLine& command, const layout::Console& console, InstructionSet set) {
  const NativeChar* planes_path = command.planes.c_str();
  const NativeChar* out_path = command.out.c_str();
  console.reading_source(planes_path);
  const auto planes = read_c_source_file(planes_path);
  if (!planes) {
    const SourceFault& fault = planes.error();
    if (fault.reason == SourceFault::Reason::not_such_a_source) {
      console.source_fault(planes_path, fault.line, fault.message);
    } else {
      console.errno_line(fault.error_number, Doing::reading_the_source, planes_path);
    }
    return exit_failure;
  }
  // Replacing the planes with their own layout would lose them for good.
  if (same_file(planes_path, out_path)) {
    console.layout_is_source(out_path);
    return exit_failure;
  }
  const LibraryLayout layout(*planes, command.options);
  auto output = OutputFile::open(out_path, OpenMode::write_text);
  if (!output) {
    console.errno_line(output.error().error_number, Doing::opening_the_layout, out_path);
    return exit_failure;
  }
  Status<SystemError> written =
      write_layout(output->stream(), layout, command.options, command.planes, set);
  if (written) written = output->commit();
  if (!written) {
    console.errno_line(written.error().error_number, Doing::writing_the_layout, out_path);
    return exit_failure;
  }
  console.wrote_layout(out_path, layout, command.options);
  return exit_success;
}

}  // namespace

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
    return write_picture(command, console, set);
  } catch (const std::bad_alloc&) {
    console.out_of_memory();
    return exit_failure;
  }
}

}  // namespace bmp2epd
