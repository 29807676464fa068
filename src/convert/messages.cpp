/*
 * Each console message is formatted here and goes to the one stream that Console holds, without a
 * flush. Names and paths pass through a local PrintedText first, and its length bounds %.*s. The
 * order of the lines is the caller's: convert_file's run decides which follow one another.
 */
#include "convert/messages.h"

namespace bmp2epd::convert {

namespace {

const char* doing_text(Doing doing) {
  switch (doing) {
    case Doing::reading_the_bmp: return "reading the BMP in";
    case Doing::opening_the_output: return "opening the 2bpp grey + 1bpp red output file";
    case Doing::writing_the_output: return "writing the 2bpp grey + 1bpp red output file";
  }
  // Reached only by a value outside the enum; with no default above, compilers can warn when a new
  // Doing lacks its phrase.
  return "";
}

}  // namespace

// An empty name, as when exec passes no arguments, leaves just the three spaces before [infile].
void Console::usage(NativeStringView program_name) const {
  const PrintedText program(program_name);
  std::fprintf(out_, "Usage:\n");
  std::fprintf(out_, "  %.*s [infile] [grey2bpp_and_red1bpp]\n", program.size(), program.data());
  std::fprintf(out_, "  [infile] is 24-bit BMP\n");
  std::fprintf(out_,
               "  [grey2bpp_and_red1bpp] is C source for Gray 2BPP and Red 1BPP packed source\n");
}

void Console::reading_input(NativeStringView input_path) const {
  const PrintedText input(input_path);
  std::fprintf(out_, "Reading input bitmap: %.*s\n", input.size(), input.data());
}

// Signed formats keep the minus sign of a top-down bitmap's negative biHeight.
void Console::header_values(const BITMAPINFOHEADER& header) const {
  std::fprintf(out_, "biWidth = %d\n", header.biWidth);
  std::fprintf(out_, "biHeight = %d\n", header.biHeight);
  std::fprintf(out_, "biBitCount = %d\n", header.biBitCount);
}

void Console::other_depth(const BITMAPINFOHEADER& header) const {
  std::fprintf(out_, "This  program  can  only  process  24  bit  BMPs, the  input  BMP  is  %d\n",
               header.biBitCount);
}

void Console::failed_load() const { std::fprintf(out_, "Error reading/processing the BMP.\n"); }

void Console::output_is_input(NativeStringView output_path) const {
  const PrintedText output(output_path);
  std::fprintf(out_, "Error: the 2bpp grey + 1bpp red output file is the input BMP: \"%.*s\"\n",
               output.size(), output.data());
}

void Console::opened_output(NativeStringView output_path) const {
  const PrintedText output(output_path);
  std::fprintf(out_, "Opened \"%.*s\" as the 2bpp grey + 1bpp red output file.\n", output.size(),
               output.data());
}

// The caller passes the saved error number, so messages printed since the failure cannot change
// it.
void Console::errno_line(int error_number, Doing doing, NativeStringView path) const {
  print_errno_line(out_, error_number, doing_text(doing), path);
}

void Console::complete() const { std::fprintf(out_, "Complete.\n"); }

}  // namespace bmp2epd::convert
