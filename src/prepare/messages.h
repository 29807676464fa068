// Every line that bmp2epd-prepare prints, in one place.
#pragma once

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "prepare/command_line.h"
#include "prepare/dithering.h"
#include "prepare/picture.h"

namespace bmp2epd::prepare {

// What a failed file operation was doing, for the errno line.
enum class Doing { reading_the_picture, opening_the_output, writing_the_output };

class Console {
 public:
  Console(std::FILE* out, std::FILE* warnings) : out_(out), warnings_(warnings) {}

  // The help or the version, as it is.
  void text(const std::string& text) const;
  // What is wrong with the command line, and where to read about it.
  void refused(const std::string& why) const;
  void picture_fault(NativeStringView picture_path, const PictureFault& fault) const;
  void output_is_picture(NativeStringView out_path) const;
  // OUT's name says another picture format than the BMP that it is written as.
  void misnamed_output(NativeStringView out_path) const;
  void wrote(NativeStringView out_path, std::int64_t width, std::int64_t height,
             const PrepareOptions& options) const;
  // A warning: the picture came out nearly all one colour.
  void collapsed(NativeStringView out_path, const Collapse& collapse, const Palette& palette) const;
  // "Error# <errno>: <system's text> <doing>: "<path>""
  void errno_line(int error_number, Doing doing, NativeStringView path) const;
  void out_of_memory() const;

 private:
  std::FILE* out_;
  std::FILE* warnings_;
};

}  // namespace bmp2epd::prepare
