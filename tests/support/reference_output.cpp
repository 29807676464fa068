/*
 * Works out the expected planes and the expected C source for a picture, and reads planes back
 * from such a source. reference_c_source takes its bytes from reference_planes and lays them out
 * with append_rows; planes_from_c_source goes the other way. The class of a pixel comes from
 * bmp2epd::classify_pixel, so only the packing and the text are worked out independently here.
 */
#include "support/reference_output.h"

#include <cstdio>
#include <cstdlib>

#include "planes/pixel_class.h"

namespace test {

namespace {

// The format must hold exactly one int conversion. Text beyond 127 characters is cut, which is why
// the picture's path is joined on as a string instead.
std::string format(const char* format, int value) {
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Expects the opening brace to be in the text already. A row break indents by three spaces, to
// line up with the first byte after that brace, and the last row closes the array.
void append_rows(std::string& out, const std::vector<std::uint8_t>& plane, int row_bytes,
                 int height) {
  for (int d = 0; d < height; ++d) {
    for (int i = 0; i < row_bytes; ++i) {
      if (i > 0) out += ",";
      out += format("0x%02X",
                    plane.at(static_cast<std::size_t>(d) * static_cast<std::size_t>(row_bytes) +
                             static_cast<std::size_t>(i)));
    }
    out += d == height - 1 ? "};\n" : ",\n   ";
  }
}

}  // namespace

Picture format_example_picture() {
  Picture picture = picture_from_rows({"WRGKKKWWR", "WWWWWWWWW"});
  picture.pixels[4] = {255, 255, 0};    // yellow: dark
  picture.pixels[5] = {171, 171, 171};  // on a band edge: dark
  return picture;
}

// The first row has grey levels 0,0,1,3 then 3,3,0,0 then 0: the bits 00000111, 11110000 and
// 00000000 give 0x07,0xF0,0x00. Its red pixels, at x = 1 and x = 8, give 0x40,0x80. The unused low
// bits of each row's last byte stay zero.
const char* const format_example_source =
    "//Source image file: \"pic.bmp\"\n"             // 1
    "#define HEIGHT_PIXELS    (2)\n"                 // 2
    "#define WIDTH_PIXELS     (9)\n"                 // 3
    "#define WIDTH_GREY_BYTES (3)\n"                 // 4
    "#define WIDTH_RED_BYTES  (2)\n"                 // 5
    "\n"                                             // 6
    "const unsigned char Grey_2BPP[6] PROGMEM = \n"  // 7
    "  {0x07,0xF0,0x00,\n"                           // 8
    "   0x00,0x00,0x00};\n"                          // 9
    "\n"                                             // 10
    "const unsigned char Red_1BPP[4] PROGMEM =\n"    // 11
    "  {0x40,0x80,\n"                                // 12
    "   0x00,0x00};\n";                              // 13

void PrintTo(const Planes& planes, std::ostream* out) {
  for (const auto& [name, bytes] :
       {std::pair{"grey", &planes.grey}, std::pair{"red", &planes.red}}) {
    *out << name << " {";
    for (const std::uint8_t byte : *bytes) *out << format(" %02X", byte);
    *out << " } ";
  }
}

Planes reference_planes(const Picture& picture) {
  const auto width = static_cast<std::size_t>(picture.width);
  const auto height = static_cast<std::size_t>(picture.height);
  // Rounded up, since each row starts on a fresh byte: a width of 9 takes 3 grey bytes and 2 red
  // ones.
  const std::size_t gw = (width + 3) / 4;
  const std::size_t rw = (width + 7) / 8;
  // The bytes start at zero, so each pixel can be ORed in and the padding needs no step of its
  // own.
  Planes planes{std::vector<std::uint8_t>(gw * height), std::vector<std::uint8_t>(rw * height)};
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const Rgb& p = picture.pixels.at(y * width + x);
      const auto pixel = bmp2epd::classify_pixel(p.r, p.g, p.b);
      // The leftmost pixel takes the highest bits. For x = 5 the grey byte is the row's second and
      // the shift is 4; the red byte is its first and the shift is 2.
      planes.grey.at(y * gw + x / 4) |= static_cast<std::uint8_t>(pixel.level << (6 - 2 * (x % 4)));
      planes.red.at(y * rw + x / 8) |= static_cast<std::uint8_t>(pixel.red << (7 - x % 8));
    }
  }
  return planes;
}

std::string reference_c_source(const std::string& shown_path, const Picture& picture) {
  const int gw = (picture.width + 3) / 4;
  const int rw = (picture.width + 7) / 8;
  const Planes planes = reference_planes(picture);
  std::string out = "//Source image file: \"" + shown_path + "\"\n";
  out += format("#define HEIGHT_PIXELS    (%d)\n", picture.height);
  out += format("#define WIDTH_PIXELS     (%d)\n", picture.width);
  out += format("#define WIDTH_GREY_BYTES (%d)\n", gw);
  out += format("#define WIDTH_RED_BYTES  (%d)\n", rw);
  // The space after "=" here, and its absence in the red array's line, both belong to the format,
  // as format_example_source shows.
  out += format("\nconst unsigned char Grey_2BPP[%d] PROGMEM = \n  {", gw * picture.height);
  append_rows(out, planes.grey, gw, picture.height);
  out += format("\nconst unsigned char Red_1BPP[%d] PROGMEM =\n  {", rw * picture.height);
  append_rows(out, planes.red, rw, picture.height);
  return out;
}

std::string without_comment_line(const std::string& text) {
  // Text without a line end comes back whole, because npos + 1 wraps to 0.
  return text.substr(text.find('\n') + 1);
}

// Takes the two digits after every "0x" as a byte, and sorts it by whether it stands before or
// after the red array's name. Without that name red_start is npos, so all bytes count as grey.
Planes planes_from_c_source(const std::string& text) {
  Planes planes;
  const auto red_start = text.find("Red_1BPP[");
  for (std::size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2)) {
    const auto value =
        static_cast<std::uint8_t>(std::strtoul(text.substr(at + 2, 2).c_str(), nullptr, 16));
    (at < red_start ? planes.grey : planes.red).push_back(value);
  }
  return planes;
}

}  // namespace test
