/*
 * Writes a LibraryLayout as C source: a comment with a summary and sample calls, the size macros,
 * then one array of hex bytes after another. write_layout runs the whole sequence for a single
 * file, taking each row from the layout into one reused buffer and appending it to a TextOutput.
 * The functions outside the unnamed namespaces produce single parts of that text and depend only
 * on their arguments. Macro and array names derive from options.name throughout, so the sample
 * calls, the macros and the arrays must keep the same spelling.
 */
#include "layout/layout_writer.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "c_source/hex_text.h"
#include "c_source/text_output.h"

namespace bmp2epd {

namespace {

// Changes ASCII letters only, whatever the locale, which suffices for a C identifier made of
// letters, digits and "_".
std::string upper_case(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The switch has no default, so a compiler can warn when a new MidGrey lacks a text; the last
// return only serves values outside the enum.
const char* mid_grey_text(MidGrey mid) {
  switch (mid) {
    case MidGrey::checker: return "mid grey as a checker";
    case MidGrey::white: return "mid grey as white";
    case MidGrey::black: return "mid grey as black";
  }
  return "";
}

const char* red_text(RedAs red) {
  switch (red) {
    case RedAs::black: return "red as black";
    case RedAs::dark_grey: return "red as dark grey";
    case RedAs::white: return "red as white";
  }
  return "";
}

// What the layout holds, for the comment's first line.
std::string details(const LibraryLayout& layout, const LayoutOptions& options) {
  // Red is described only for bw and grey4, which have no red plane and must put red somewhere.
  // Turning and padding are mentioned only when they change something: 0 degrees and a pad of 1
  // add nothing.
  std::string text;
  if (options.kind == LayoutKind::planes) {
    text = "grey 0 white, 1 mid grey, 3 dark; red 1 where red";
  } else if (options.kind != LayoutKind::grey4) {
    text = "ink " + std::to_string(options.ink) + ", " + mid_grey_text(options.mid);
  } else {
    text = "3 white, 2 mid grey, 0 dark";
  }
  if (options.kind == LayoutKind::bw || options.kind == LayoutKind::grey4) {
    text += std::string(", ") + red_text(options.red);
  }
  if (options.rotate != 0) text += ", turned " + std::to_string(options.rotate) + " clockwise";
  if (options.pad > 1) {
    text += ", rows padded to " + std::to_string(options.pad) +
            " pixels: " + std::to_string(layout.row_bytes()) + " bytes";
  }
  return text;
}

}  // namespace

// The calls are text for a comment and are never compiled here, so a changed macro or array name
// must be followed by hand.
std::vector<std::string> drawing_calls(const LibraryLayout& layout, const LayoutOptions& options) {
  const std::string& n = options.name;
  const std::string upper = upper_case(n);
  const std::string height = upper + "_HEIGHT_PIXELS";
  const std::int64_t w = layout.width();
  const std::int64_t row = layout.row_bytes();
  // The libraries work out the bytes of a row from the width they are given, so a padded row must
  // be announced by its full width. At 122 pixels and 8 pixels a byte the natural row is 16 bytes
  // and the pixel macro fits; with rows of 32 bytes the call says WIDTH_BYTES * 8, which is 256.
  const auto width_for = [&](std::int64_t natural_row_bytes, int pixels_a_byte) {
    return row == natural_row_bytes ? upper + "_WIDTH_PIXELS"
                                    : upper + "_WIDTH_BYTES * " + std::to_string(pixels_a_byte);
  };
  std::vector<std::string> calls;
  if (options.kind == LayoutKind::planes) {
    // The leftmost pixel sits in the highest bits. For x = 5 the grey value is in byte 1, shifted
    // by 6 - 2 * 1 = 4; the red bit is in byte 0, shifted by 7 - 5 = 2.
    calls.push_back("grey: (" + n + "_grey_2bpp[y * " + upper +
                    "_WIDTH_GREY_BYTES + x / 4] >> (6 - 2 * (x % 4))) & 3");
    calls.push_back("red: (" + n + "_red_1bpp[y * " + upper +
                    "_WIDTH_RED_BYTES + x / 8] >> (7 - x % 8)) & 1");
    return calls;
  }
  if (options.kind == LayoutKind::grey4) {
    calls.push_back("GxEPD2_4G: display.drawGreyPixmap(" + n + "_grey, 2, x, y, " +
                    width_for((w + 3) / 4, 4) + ", " + height + ");");
    // This call needs rows of whole groups of 8 pixels, which are 2 bytes each. A width of 122
    // takes 31 bytes and gets no such line; padded to 32 bytes it does, and 32 is also (122 + 7) /
    // 8 * 2, so the pixel macro fits here though not in drawGreyPixmap above.
    if (row % 2 == 0) {
      calls.push_back("GxEPD2_4G: display.writeImage_4G(" + n + "_grey, 2, x, y, " +
                      width_for((w + 7) / 8 * 2, 4) + ", " + height + ", false, false, true);");
    }
    calls.push_back("Waveshare: Paint_NewImage(image, " + width_for((w + 3) / 4, 4) + ", " +
                    height + ", 0, WHITE); Paint_SetScale(4); Paint_DrawBitMap(" + n +
                    "_grey); EPD_..._4GrayDisplay(image);");
    return calls;
  }
  const std::string width = width_for((w + 7) / 8, 8);
  const bool ink_is_one = options.ink == 1;
  if (options.kind == LayoutKind::bwr) {
    calls.push_back("GxEPD2_3C: display.drawImage(" + n + "_black, " + n + "_red, x, y, " + width +
                    ", " + height + (ink_is_one ? ", true" : ", false") + ", false, true);");
    // drawBitmap paints the bits that are 1 and leaves the others alone, so it suits ink 1.
    // Waveshare's buffers hold white as 1, so its calls suit ink 0.
    if (ink_is_one) {
      calls.push_back("Adafruit GFX: display.drawBitmap(x, y, " + n + "_black, " + width + ", " +
                      height + ", GxEPD_BLACK); display.drawBitmap(x, y, " + n + "_red, " + width +
                      ", " + height + ", GxEPD_RED);");
    } else {
      calls.push_back("Waveshare: Paint_NewImage(black_image, " + width + ", " + height +
                      ", 0, WHITE); Paint_NewImage(red_image, ...) alike; Paint_SelectImage(" +
                      "black_image); Paint_DrawBitMap(" + n + "_black); Paint_SelectImage(" +
                      "red_image); Paint_DrawBitMap(" + n +
                      "_red); EPD_..._Display(black_image, red_image);");
    }
    return calls;
  }
  // The same choice by ink bit as for bwr, with one plane.
  if (ink_is_one) {
    calls.push_back("Adafruit GFX: display.drawBitmap(x, y, " + n + "_black, " + width + ", " +
                    height + ", GxEPD_BLACK);");
  } else {
    calls.push_back("Waveshare: Paint_NewImage(image, " + width + ", " + height +
                    ", 0, WHITE); Paint_DrawBitMap(" + n + "_black); EPD_..._Display(image);");
  }
  return calls;
}

namespace {

void write_head(TextOutput& text, const LibraryLayout& layout, const LayoutOptions& options,
                NativeStringView planes_path) {
  const std::int64_t array_bytes = layout.row_bytes() * layout.height();
  text.append("// " + layout_summary(layout, options) + ", from \"");
  // The path lands inside a // comment, where a raw line break would turn the rest of it into
  // code.
  text.append(comment_safe_path(planes_path));
  text.append("\" by bmp2epd-layout.\n// Include it from one file only: it defines its arrays. ");
  text.append(options.kind == LayoutKind::planes ? "Pixel (x, y) is read with:\n"
                                                 : "Drawn with:\n");
  for (const auto& call : drawing_calls(layout, options)) text.append("//   " + call + "\n");
  // Only AVR has the pgmspace header; elsewhere PROGMEM becomes empty unless the build has already
  // defined it, so the arrays compile unchanged.
  text.append(
      "#if defined(__AVR__)\n#include <avr/pgmspace.h>\n#elif !defined(PROGMEM)\n"
      "#define PROGMEM\n#endif\n\n");
  text.append(size_macros(layout, options));
  // A larger array still gets written, and only an AVR build stops at the #error. An 800 x 480
  // plane at 1 bit has 100 * 480 = 48000 bytes and gets it; 400 x 300 has 15000 and does not.
  if (array_bytes <= avr_array_limit) return;
  text.append("\n#if defined(__AVR__)\n#error \"" + options.name);
  if (options.kind == LayoutKind::planes) {
    text.append(": the grey plane takes " + std::to_string(array_bytes) +
                " bytes, and an AVR array holds at most 32767: write a unit with --header, "
                "which splits it on AVR, or build for a 32-bit target\"\n#endif\n");
  } else {
    text.append(": each array takes " + std::to_string(array_bytes) +
                " bytes, and an AVR array holds at most 32767: build for a 32-bit target, or "
                "make the picture smaller\"\n#endif\n");
  }
}

// The text's size, guessed so that one reservation nearly always holds it: each byte's hex
// text, each row's ending, and this for the head, the array heads and the comment's calls.
constexpr std::size_t head_length = 2048;

}  // namespace

// Writes rows first to end - 1 of array a, so a caller can write an array in parts. The span must
// be exactly one row of that array, because all of it is printed; each row overwrites the last.
// The comma after the final row is valid in a C initializer.
void write_rows(TextOutput& text, const LibraryLayout& layout, std::size_t a, std::int64_t first,
                std::int64_t end, std::span<std::uint8_t> row, InstructionSet set) {
  for (std::int64_t y = first; y < end; ++y) {
    layout.make_row(a, y, row);
    text.append("  ");
    append_hex_bytes(text, set, row, true);
    text.append(",\n");
  }
}

std::string upper_case_name(const LayoutOptions& options) { return upper_case(options.name); }

// Gives one line without a line break, fit for a // comment, such as "cat: 296 x 128 pixels in the
// bw layout (ink 1, mid grey as a checker, red as black)".
std::string layout_summary(const LibraryLayout& layout, const LayoutOptions& options) {
  return options.name + ": " + std::to_string(layout.width()) + " x " +
         std::to_string(layout.height()) + " pixels in the " + layout_name(options.kind) +
         " layout (" + details(layout, options) + ")";
}

std::string size_macros(const LibraryLayout& layout, const LayoutOptions& options) {
  const std::string upper = upper_case(options.name);
  std::string text = "#define " + upper + "_WIDTH_PIXELS " + std::to_string(layout.width()) +
                     "\n#define " + upper + "_HEIGHT_PIXELS " + std::to_string(layout.height()) +
                     "\n";
  std::string_view last_macro;
  for (const auto& array : layout.arrays()) {
    // Compares with the previous array only, so arrays that share a macro must stand next to each
    // other to get a single #define.
    if (array.row_bytes_macro == last_macro) continue;  // the arrays of a layout share it
    last_macro = array.row_bytes_macro;
    text += "#define " + upper + "_" + std::string(array.row_bytes_macro) + " " +
            std::to_string(array.row_bytes) + "\n";
  }
  return text;
}

Status<SystemError> write_layout(std::FILE* out, const LibraryLayout& layout,
                                 const LayoutOptions& options, NativeStringView planes_path,
                                 InstructionSet set) {
  const auto row_bytes = static_cast<std::size_t>(layout.row_bytes());
  const auto height = static_cast<std::size_t>(layout.height());
  // Counts every array at the layout's row_bytes, so an array with narrower rows, such as the red
  // plane beside the grey one, only makes the reservation larger.
  auto text = TextOutput::make(
      out, (hex_byte_length * row_bytes + row_ending_length) * height * layout.arrays().size() +
               head_length);
  const LargeBuffer row = allocate_large_buffer(row_bytes);
  // Both allocations are tested before anything is appended, so running out of memory here leaves
  // the stream untouched.
  if (!text || !row) return SystemError{ENOMEM};
  write_head(*text, layout, options, planes_path);
  for (std::size_t a = 0; a < layout.arrays().size(); ++a) {
    const LayoutArray& array = layout.arrays()[a];
    text->append("\nconst unsigned char " + options.name + "_" + std::string(array.suffix) +
                 "[] PROGMEM = {\n");
    // The buffer is shared by all arrays and cut to this one's row length, so layout.row_bytes()
    // must be at least as large as any array's row_bytes.
    write_rows(*text, layout, a, 0, layout.height(),
               std::span(row.get(), static_cast<std::size_t>(array.row_bytes)), set);
    text->append("};\n");
  }
  // No append is checked on the way, so a failed write reaches the caller through this result; the
  // driver commits the output file only when it is good.
  return text->finish();
}

}  // namespace bmp2epd
