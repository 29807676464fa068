// What the tool must write for a picture, worked out the plain way: one pixel at a time into
// its byte and bit, and every byte through printf. The tests compare the tool against it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/bmp_builder.h"

namespace test {

struct Planes {
  std::vector<std::uint8_t> grey;  // rows top first, (width + 3) / 4 bytes a row
  std::vector<std::uint8_t> red;   // rows top first, (width + 7) / 8 bytes a row
  friend bool operator==(const Planes&, const Planes&) = default;
};

// How GoogleTest shows planes that differ: each byte in hex.
void PrintTo(const Planes& planes, std::ostream* out);

Planes reference_planes(const Picture& picture);

// The whole file with "\n" line ends, as a text-mode stream receives it.
std::string reference_c_source(const std::string& shown_path, const Picture& picture);

// The example of docs/c_source_format.md: a 9 × 2 picture with a pixel of each class, a yellow
// one and one on a band edge, and the file the tool writes for it from an input named "pic.bmp".
Picture format_example_picture();
extern const char* const format_example_source;

// A generated file without its first line, the comment that names the picture it came from.
std::string without_comment_line(const std::string& text);

// Reads both arrays back out of a generated file, for comparing planes rather than text.
Planes planes_from_c_source(const std::string& text);

}  // namespace test
