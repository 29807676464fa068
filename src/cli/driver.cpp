#include "cli/driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "bmp/bmp_loader.h"
#include "planes/c_source_writer.h"

namespace bmp2epd {

namespace {

constexpr int exit_success = 0;
constexpr int exit_failure = 1;

void print_output_error(int error, const char* doing, const std::string& path) {
  std::printf("Error# %d: %s %s the 2bpp grey + 1bpp red output file: \"%s\"\n", error,
              std::strerror(error), doing, path.c_str());
}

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
  if (args.size() != 3) {
    print_usage(program);
    return exit_failure;
  }
  const NativeChar* input_path = args[1];
  const NativeChar* output_path = args[2];

  std::printf("Reading input bitmap: %s\n", to_8bit(input_path).c_str());
  BITMAPINFOHEADER header;
  const auto pixels = load_bmp(input_path, header);
  if (!pixels) {
    std::printf("Error reading/processing the BMP.\n");
    print_usage(program);
    return exit_failure;
  }

  std::printf("biWidth = %d\n", header.biWidth);
  std::printf("biHeight = %d\n", header.biHeight);
  std::printf("biBitCount = %d\n", header.biBitCount);
  if (header.biBitCount != 24) {
    std::printf("This  program  can  only  process  24  bit  BMPs, the  input  BMP  is  %d\n",
                header.biBitCount);
    print_usage(program);
    return exit_failure;
  }

  const std::string shown_output_path = to_8bit(output_path);
  FilePtr output(open_native(output_path, OpenMode::write_text));
  if (!output) {
    print_output_error(errno, "opening", shown_output_path);
    print_usage(program);
    return exit_failure;
  }
  std::printf("Opened \"%s\" as the 2bpp grey + 1bpp red output file.\n",
              shown_output_path.c_str());

  const int write_error = write_c_source(output.get(), input_path, header, *pixels);
  if (const int error = finish_output(std::move(output), write_error); error != 0) {
    print_output_error(error, "writing", shown_output_path);
    print_usage(program);
    return exit_failure;
  }
  std::printf("Complete.\n");
  return exit_success;
}

}  // namespace bmp2epd
