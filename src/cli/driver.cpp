#include "cli/driver.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <variant>

#include "bmp/bmp_loader.h"
#include "planes/c_source_writer.h"
#include "planes/plane_layout.h"
#include "platform/console.h"
#include "platform/output_file.h"

namespace bmp2epd {

namespace {

constexpr int exit_success = 0;
constexpr int exit_failure = 1;

constexpr std::string_view reading_the_bmp = "reading the BMP in";
constexpr std::string_view opening_the_output = "opening the 2bpp grey + 1bpp red output file";
constexpr std::string_view writing_the_output = "writing the 2bpp grey + 1bpp red output file";

int fail_with_usage(NativeStringView program) {
  print_usage(program);
  return exit_failure;
}

void print_header_lines(const BITMAPINFOHEADER& header) {
  std::printf("biWidth = %d\n", header.biWidth);
  std::printf("biHeight = %d\n", header.biHeight);
  std::printf("biBitCount = %d\n", header.biBitCount);
}

// The conversion proper, once the arguments are known to be two. Its steps record how far
// they got, so that running out of memory anywhere is reported against the right file.
struct Conversion {
  NativeStringView program;
  const NativeChar* input_path;
  const NativeChar* output_path;
  bool loaded = false;

  int run() {
    std::printf("Reading input bitmap: %s\n", to_8bit(input_path).c_str());
    auto result = load_bmp(input_path, planes_fit_c_arrays);
    if (const auto* failure = std::get_if<LoadFailure>(&result)) {
      return fail_reading(failure->error_number);  // 0 for a file that is unreadable
    }
    loaded = true;
    if (const auto* other = std::get_if<OtherDepth>(&result)) {
      print_header_lines(other->header);
      std::printf("This  program  can  only  process  24  bit  BMPs, the  input  BMP  is  %d\n",
                  other->header.biBitCount);
      return fail_with_usage(program);
    }
    const auto& picture = std::get<Rgb24Picture>(result);
    print_header_lines(picture.header);

    const std::string shown_output_path = to_8bit(output_path);
    // Replacing the input with its own C text would lose the picture for good.
    if (same_file(input_path, output_path)) {
      std::printf("Error: the 2bpp grey + 1bpp red output file is the input BMP: \"%s\"\n",
                  shown_output_path.c_str());
      return fail_with_usage(program);
    }
    errno = 0;
    auto output = OutputFile::open(output_path, OpenMode::write_text);
    if (!output) {
      print_errno_line(errno, opening_the_output, shown_output_path);
      return fail_with_usage(program);
    }
    std::printf("Opened \"%s\" as the 2bpp grey + 1bpp red output file.\n",
                shown_output_path.c_str());

    const WriteResult written = write_c_source(output->stream(), input_path, picture);
    if (written.failure == WriteResult::Failure::input) {
      // The input changed since it was loaded; the old output stays as it was.
      return fail_reading(written.error_number);
    }
    if (const int error = output->commit(written.error_number); error != 0) {
      print_errno_line(error, writing_the_output, shown_output_path);
      return fail_with_usage(program);
    }
    std::printf("Complete.\n");
    return exit_success;
  }

  // The input could not be read: the errno line where there is an errno, the load failure
  // and the usage.
  int fail_reading(int error_number) const {
    if (error_number != 0) print_errno_line(error_number, reading_the_bmp, to_8bit(input_path));
    std::printf("Error reading/processing the BMP.\n");
    return fail_with_usage(program);
  }

  int report_out_of_memory() const {
    if (!loaded) return fail_reading(ENOMEM);
    print_errno_line(ENOMEM, writing_the_output, to_8bit(output_path));
    return fail_with_usage(program);
  }
};

}  // namespace

void print_usage(NativeStringView program_name) {
  std::printf("Usage:\n");
  std::printf("  %s [infile] [grey2bpp_and_red1bpp]\n", to_8bit(program_name).c_str());
  std::printf("  [infile] is 24-bit BMP\n");
  std::printf("  [grey2bpp_and_red1bpp] is C source for Gray 2BPP and Red 1BPP packed source\n");
}

int run_bmp2epd(std::span<const NativeChar* const> args) {
  // exec may pass no arguments at all, not even a program name.
  const NativeStringView program = args.empty() ? NativeStringView() : NativeStringView(args[0]);
  if (args.size() != 3) return fail_with_usage(program);
  Conversion conversion{program, args[1], args[2]};
  // The pixel rows and the planes are allocated without exceptions; what is left (a path's
  // text) fails only when almost no memory is left at all.
  try {
    return conversion.run();
  } catch (const std::bad_alloc&) {
    return conversion.report_out_of_memory();
  }
}

}  // namespace bmp2epd
