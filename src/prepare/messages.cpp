/*
 * Formats the program's messages with fprintf onto the two streams that a Console is given.
 * Results and errors go to out_, and the warning about a collapsed picture goes to warnings_.
 * Paths pass through PrintedText first and are printed by pointer and length. Failed file
 * operations share one line format, whether they arrive as a picture fault or straight from a
 * caller. Nothing here returns a status or ends the program, so acting on an error is left to the
 * caller.
 */
#include "prepare/messages.h"

#include <cinttypes>

namespace bmp2epd::prepare {

namespace {

// The formats read, as the refusals name them.
constexpr const char* read_formats = "PNG, JPEG, GIF, BMP, TGA, PPM or PGM";

const char* doing_text(Doing doing) {
  switch (doing) {
    case Doing::reading_the_picture: return "reading the picture";
    case Doing::opening_the_output: return "opening the output";
    case Doing::writing_the_output: return "writing the output";
  }
  // Reached only by a value that is none of the enumerators; without it such a call would run off
  // the function's end, which is undefined.
  return "";
}

}  // namespace

void Console::text(const std::string& text) const {
  // A newline is added only where the text does not end in one: "a" and "a\n" print alike, and an
  // empty text prints a bare newline.
  std::fprintf(out_, "%s%s", text.c_str(), !text.empty() && text.back() == '\n' ? "" : "\n");
}

void Console::refused(const std::string& why) const {
  std::fprintf(out_, "Error: %s (--help shows the options)\n", why.c_str());
}

// The reason decides which of the fault's other fields count: error_number for cannot_read, width
// and height for the two size reasons, detail for unread_format and damaged.
void Console::picture_fault(NativeStringView picture_path, const PictureFault& fault) const {
  const PrintedText picture(picture_path);
  switch (fault.reason) {
    case PictureFault::Reason::cannot_read:
      errno_line(fault.error_number, Doing::reading_the_picture, picture_path);
      return;
    case PictureFault::Reason::file_too_large:
      // A width of 0 means that the file was refused by its byte count alone, before its header
      // gave a size.
      if (fault.width == 0) {
        std::fprintf(
            out_, "Error: \"%.*s\" is larger than the %" PRIu64 " bytes that a picture may have\n",
            picture.size(), picture.data(), most_picture_file_bytes);
        return;
      }
      // With the size known the limit is tighter: 800 x 480 pixels allow 3,072,000 bytes, at 8 a
      // pixel, plus most_picture_extra_bytes.
      std::fprintf(out_,
                   "Error: \"%.*s\" holds more bytes than a picture of %" PRId64 " x %" PRId64
                   " pixels needs, beyond the %" PRIu64 " that its other data may have\n",
                   picture.size(), picture.data(), fault.width, fault.height,
                   most_picture_extra_bytes);
      return;
    case PictureFault::Reason::not_a_picture:
      std::fprintf(out_, "Error: \"%.*s\" is not a picture that bmp2epd-prepare reads (%s)\n",
                   picture.size(), picture.data(), read_formats);
      return;
    // The detail has to be a noun phrase with its article, such as "a TIFF picture", to fit the
    // sentence.
    case PictureFault::Reason::unread_format:
      std::fprintf(out_, "Error: \"%.*s\" is %s, which bmp2epd-prepare does not read (%s)\n",
                   picture.size(), picture.data(), fault.detail.c_str(), read_formats);
      return;
    case PictureFault::Reason::too_large:
      // The decoder can refuse a picture as too large without giving its size, and then there are
      // no dimensions to print.
      if (fault.width == 0) {
        std::fprintf(
            out_, "Error: \"%.*s\" is more pixels than the %" PRId64 " that a picture may have\n",
            picture.size(), picture.data(), most_picture_pixels);
        return;
      }
      std::fprintf(out_,
                   "Error: \"%.*s\" is %" PRId64 " x %" PRId64 " pixels, more than the %" PRId64
                   " that a picture may have\n",
                   picture.size(), picture.data(), fault.width, fault.height, most_picture_pixels);
      return;
    case PictureFault::Reason::damaged:
      std::fprintf(out_, "Error: \"%.*s\" cannot be decoded: %s\n", picture.size(), picture.data(),
                   fault.detail.c_str());
      return;
  }
}

void Console::misnamed_output(NativeStringView out_path) const {
  const PrintedText out(out_path);
  const std::string extension = extension_of(out_path);
  std::fprintf(out_, "Error: \"%.*s\" is named .%s, but is written as a 24-bit BMP: name it .bmp\n",
               out.size(), out.data(), extension.c_str());
}

void Console::output_is_picture(NativeStringView out_path) const {
  const PrintedText out(out_path);
  std::fprintf(out_, "Error: the output is the picture: \"%.*s\"\n", out.size(), out.data());
}

void Console::wrote(NativeStringView out_path, std::int64_t width, std::int64_t height,
                    const PrepareOptions& options) const {
  const PrintedText out(out_path);
  const std::string dithered = options.dither == Dither::none
                                   ? std::string("not dithered")
                                   : "dithered (" + std::string(dither_name(options.dither)) + ")";
  std::fprintf(out_,
               "Wrote %.*s: %" PRId64 " x %" PRId64 " pixels in the %s panel's colours%s, %s\n",
               out.size(), out.data(), width, height, layout_name(options.palette.kind()),
               options.palette.is_ideal() ? "" : " as measured", dithered.c_str());
}

// The collapse holds an index into the palette's colours, so it must be passed with the palette
// that it was worked out for.
void Console::collapsed(NativeStringView out_path, const Collapse& collapse,
                        const Palette& palette) const {
  const PrintedText out(out_path);
  // Cuts off instead of rounding, so 0.999 prints as 99 and a share just short of whole never
  // reads as 100.
  const auto percent = [](double share) { return static_cast<int>(share * 100); };
  // A string_view need not end in a null, hence the explicit length below, cast because printf
  // takes it as an int.
  const std::string_view name = palette.colours()[collapse.colour].name;
  std::fprintf(warnings_,
               "Warning: %.*s is %d %% %.*s, where the picture is %d %% near it: --dither "
               "floyd-steinberg keeps its tones\n",
               out.size(), out.data(), percent(collapse.share), static_cast<int>(name.size()),
               name.data(), percent(collapse.source_share));
}

void Console::errno_line(int error_number, Doing doing, NativeStringView path) const {
  print_errno_line(out_, error_number, doing_text(doing), path);
}

void Console::out_of_memory() const { print_out_of_memory(out_); }

}  // namespace bmp2epd::prepare
