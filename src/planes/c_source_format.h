// The names and fixed texts of the C source that bmp2epd writes and bmp2epd-preview reads back.
// Firmware includes these files by these names, so both sides take them from here.
#pragma once

#include <array>
#include <string_view>

namespace bmp2epd::c_source {

// The first line names the picture: this text, the path, then a closing double quote.
inline constexpr std::string_view comment_start = "//Source image file: \"";

// The size macros, in the order the file defines them.
enum Macro { height_macro, width_macro, grey_bytes_macro, red_bytes_macro };
inline constexpr std::array<std::string_view, 4> macro_names = {
    "HEIGHT_PIXELS", "WIDTH_PIXELS", "WIDTH_GREY_BYTES", "WIDTH_RED_BYTES"};
// "#define NAME" is padded with blanks to this width before the "(value)".
inline constexpr int macro_name_column = 16;

inline constexpr std::string_view array_type = "const unsigned char";
inline constexpr std::string_view grey_array = "Grey_2BPP";
inline constexpr std::string_view red_array = "Red_1BPP";
inline constexpr std::string_view progmem = "PROGMEM";

// The planes' bytes are written as 0xAB, with these digits.
inline constexpr std::string_view hex_digits = "0123456789ABCDEF";

}  // namespace bmp2epd::c_source
