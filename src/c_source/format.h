// The names and fixed texts of the C source that bmp2epd writes and its readers read back.
// Firmware includes these files by these names, so every side takes them from here.
#pragma once

#include <array>
#include <string_view>

namespace bmp2epd::c_source {

// The first line names the picture: this text, the path, then a closing double quote.
inline constexpr std::string_view comment_start = "//Source image file: \"";
inline constexpr std::string_view comment_end = "\"\n";

// The size macros, in the order the file defines them.
enum Macro { height_macro, width_macro, grey_bytes_macro, red_bytes_macro };
inline constexpr std::array<std::string_view, 4> macro_names = {
    "HEIGHT_PIXELS", "WIDTH_PIXELS", "WIDTH_GREY_BYTES", "WIDTH_RED_BYTES"};
inline constexpr std::string_view define = "#define";
// "#define NAME" is padded with blanks to this width before the "(value)".
inline constexpr int macro_name_column = 16;

// Each array's head: "\nconst unsigned char NAME[size] PROGMEM =", the grey one with a blank
// after its "=" and the red one without, then a line end and "  {".
inline constexpr std::string_view array_type = "const unsigned char";
inline constexpr std::string_view grey_array = "Grey_2BPP";
inline constexpr std::string_view red_array = "Red_1BPP";
inline constexpr std::string_view progmem = "PROGMEM";
inline constexpr std::string_view grey_after_equals = " ";
inline constexpr std::string_view red_after_equals = "";
inline constexpr std::string_view array_open = "\n  {";

// Between two rows of an array, and after its last one.
inline constexpr std::string_view row_break = ",\n   ";
inline constexpr std::string_view array_close = "};\n";

// The planes' bytes are written as 0xAB, with these digits.
inline constexpr std::string_view hex_digits = "0123456789ABCDEF";

}  // namespace bmp2epd::c_source
