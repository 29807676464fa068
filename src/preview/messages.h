// Every line that bmp2epd-preview prints, in one place.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "planes/panel.h"
#include "platform/platform.h"
#include "preview/preview_bmp.h"

namespace bmp2epd::preview {

// What a failed file operation was doing, for the errno line.
enum class Doing { opening_the_preview, writing_the_preview };

class Console {
 public:
  explicit Console(std::FILE* out) : out_(out) {}

  // The four usage lines with the program name as it was invoked.
  void usage(NativeStringView program_name) const;
  // The usage lines and what each option does.
  void help(NativeStringView program_name) const;
  // What is wrong with the command line.
  void refused(const std::string& why) const;
  // The planes are drawn as that panel shows them.
  void drawn_for(LayoutKind panel) const;
  // --for names another panel than the layout file's.
  void panel_is_the_layouts(LayoutKind asked, LayoutKind layout) const;
  // The file is bmp2epd-layout's, in that layout and with that ink: a layout file, or a unit
  // whose rows may be compressed.
  void layout_file(LayoutKind kind, int ink, bool unit, bool compressed) const;
  // The file is a unit's header, which declares the picture that its unit holds.
  void header_holds_no_picture(NativeStringView header_path, const std::string& unit_file) const;
  void preview_is_source(NativeStringView preview_path) const;
  // The preview's name says another picture format than the BMP or PNG that it is written as.
  void misnamed_preview(NativeStringView preview_path) const;
  void too_large(std::int32_t width, std::int32_t height) const;
  // The size, then the counts of the planes' classes (white, mid grey, dark and red).
  void size_and_counts(std::int32_t width, std::int32_t height, const ClassCounts& counts) const;
  // The size, then the counts of the colours that another panel shows, by their names.
  void size_and_colour_counts(std::int32_t width, std::int32_t height, const Palette& palette,
                              const ColourCounts& counts) const;
  void wrote_preview(NativeStringView preview_path) const;
  // "Error# <errno>: <system's text> <doing>: "<path>""
  void errno_line(int error_number, Doing doing, NativeStringView path) const;
  void out_of_memory() const;

  std::FILE* stream() const { return out_; }

 private:
  std::FILE* out_;
};

}  // namespace bmp2epd::preview
