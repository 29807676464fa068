// Reads back what bmp2epd-layout writes: a layout in one file (without --header), a unit (with
// its arrays raw, split into parts for AVR, or their rows compressed), or a unit's header, which
// holds no picture. The picture comes back as the firmware reads it, and is drawn as planes that
// look as that panel shows the layout: what bmp2epd-preview draws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "c_source/reader.h"
#include "c_source/text_input.h"
#include "planes/panel.h"
#include "platform/status.h"

namespace bmp2epd {

// The files that bmp2epd-layout writes.
enum class LayoutOutput {
  one_file,  // the layout's arrays and macros, for a display library
  unit,      // the arrays and the functions that read them
  header,    // the unit's declarations: no picture
};

struct LayoutSource {
  LayoutOutput output = LayoutOutput::one_file;
  std::string name;                      // the prefix of its macros and arrays
  std::string unit_file;                 // a header's: its unit's file name, where it says it
  LayoutKind kind = LayoutKind::planes;  // from the file's first comment
  int ink = 1;                           // the ink bit of a 1-bit layout, from the same comment
  bool compressed = false;               // a unit whose rows are compressed
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::vector<std::int64_t> row_bytes;            // each array's
  std::vector<std::vector<std::uint8_t>> arrays;  // in the order the layout writes them, raw
};

// Which of bmp2epd-layout's files a text begins as, by its first comment; nothing for any other.
std::optional<LayoutOutput> layout_output_of(std::string_view text);

// The file read as a C compiler reads it, as far as such a file goes: its first comment's name,
// kind, ink and size, its size macros, its arrays; a unit's for every target, which must hold
// the same rows, compressed rows decoded. A header's first comment only. Faults name their line.
Result<LayoutSource, SourceFault> read_layout_source(TextInput& input);
Result<LayoutSource, SourceFault> read_layout_source(std::string_view text);

// The planes whose preview shows what the panel shows: a 1-bit layout's ink black (red where
// the red array has ink), its paper white, four greys as the planes' white, mid grey (light
// grey), dark grey and black, the rows' padding cut off.
SourcePlanes planes_as_the_panel_shows(const LayoutSource& layout);

}  // namespace bmp2epd
