#include "convert/driver.h"

#include <cerrno>
#include <new>
#include <variant>

#include "bmp/bmp_loader.h"
#include "convert/messages.h"
#include "core/conversion.h"
#include "planes/plane_layout.h"
#include "platform/output_file.h"

namespace bmp2epd {

namespace {

using convert::Doing;

constexpr int exit_success = 0;
constexpr int exit_failure = 1;

// The conversion proper, once the arguments are known to be two. Its steps record how far
// they got, so that running out of memory anywhere is reported against the right file.
struct Run {
  convert::Console console;
  NativeStringView program;
  const NativeChar* input_path;
  const NativeChar* output_path;
  InstructionSet set;
  bool loaded = false;

  int fail_with_usage() const {
    console.usage(program);
    return exit_failure;
  }

  // The input could not be read: the errno line where a system call failed, the load failure
  // and the usage.
  int fail_reading(int error_number) const {
    if (error_number != 0) console.errno_line(error_number, Doing::reading_the_bmp, input_path);
    console.failed_load();
    return fail_with_usage();
  }

  int fail_writing(int error_number) const {
    console.errno_line(error_number, Doing::writing_the_output, output_path);
    return fail_with_usage();
  }

  int report_out_of_memory() const { return loaded ? fail_writing(ENOMEM) : fail_reading(ENOMEM); }

  int convert() {
    console.reading_input(input_path);
    auto result = load_bmp(input_path);
    if (!result) return fail_reading(result.error().error_number);
    loaded = true;
    if (const auto* other = std::get_if<OtherDepth>(&*result)) {
      console.header_values(other->header);
      console.other_depth(other->header);
      return fail_with_usage();
    }
    const auto& picture = std::get<Rgb24Picture>(*result);
    // Planes that no C array can hold are refused before anything is shown of the picture.
    if (!planes_fit_c_arrays(picture.geometry.width, picture.geometry.height)) {
      return fail_reading(0);
    }
    console.header_values(picture.header);

    // Replacing the input with its own C text would lose the picture for good.
    if (same_file(input_path, output_path)) {
      console.output_is_input(output_path);
      return fail_with_usage();
    }
    auto output = OutputFile::open(output_path, OpenMode::write_text);
    if (!output) {
      console.errno_line(output.error().error_number, Doing::opening_the_output, output_path);
      return fail_with_usage();
    }
    console.opened_output(output_path);

    if (auto converted = convert_picture(picture, input_path, output->stream(), set); !converted) {
      // On every failure the temporary file goes, and the old output stays as it was.
      const auto& failure = converted.error();
      switch (failure.reason) {
        case ConversionReason::input_cut_short:
        case ConversionReason::input_read_failed: return fail_reading(failure.error_number);
        case ConversionReason::out_of_memory:
        case ConversionReason::output_failed: return fail_writing(failure.error_number);
      }
    }
    if (auto committed = output->commit(RunEnd::finished); !committed) {
      return fail_writing(committed.error().error_number);
    }
    console.complete();
    return exit_success;
  }
};

}  // namespace

int convert_file(NativeStringView program, const NativeChar* input_path,
                 const NativeChar* output_path, std::FILE* console, InstructionSet set) {
  Run run{convert::Console(console), program, input_path, output_path, set};
  // The rows, the planes and the text are allocated without exceptions. What is left (a path's
  // text) fails only when almost no memory is left at all.
  try {
    return run.convert();
  } catch (const std::bad_alloc&) {
    return run.report_out_of_memory();
  }
}

int run_bmp2epd(std::span<const NativeChar* const> args, std::FILE* console, InstructionSet set) {
  // exec may pass no arguments at all, not even a program name.
  const NativeStringView program = args.empty() ? NativeStringView() : NativeStringView(args[0]);
  if (args.size() != 3) {
    convert::Console(console).usage(program);
    return exit_failure;
  }
  return convert_file(program, args[1], args[2], console, set);
}

}  // namespace bmp2epd
