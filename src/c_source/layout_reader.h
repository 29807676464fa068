// Reads back a file that bmp2epd-layout wrote in one piece (without --header), and draws it as
// planes that look as that panel shows the layout: what bmp2epd-preview draws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "c_source/reader.h"
#include "planes/panel.h"
#include "platform/status.h"

namespace bmp2epd {

struct LayoutSource {
  LayoutKind kind = LayoutKind::planes;  // from the file's first comment
  int ink = 1;                           // the ink bit of a 1-bit layout, from the same comment
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::vector<std::int64_t> row_bytes;            // each array's
  std::vector<std::vector<std::uint8_t>> arrays;  // in the order the layout writes them
};

// Whether the text begins as bmp2epd-layout begins a file.
bool looks_like_a_layout_file(std::string_view text);

// The file read as a C compiler reads it, as far as such a file goes: its comment's kind and
// ink, its three size macros (four for planes), its arrays. Faults name their line.
Result<LayoutSource, SourceFault> read_layout_source(std::string_view text);

// The planes whose preview shows what the panel shows: a 1-bit layout's ink black (red where
// the red array has ink), its paper white, four greys as white, mid grey, dark grey and black,
// the rows' padding cut off.
SourcePlanes planes_as_the_panel_shows(const LayoutSource& layout);

}  // namespace bmp2epd
