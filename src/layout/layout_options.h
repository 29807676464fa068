// What bmp2epd-layout is asked for: the layout that a display library draws, and how the panel's
// classes go into it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "planes/layout_pixels.h"
#include "planes/panel.h"
#include "platform/platform.h"

namespace bmp2epd {

struct LayoutOptions {
  LayoutKind kind = LayoutKind::bwr;
  int ink = 1;  // the bit of ink on a 1-bit plane; paper is the other
  MidGrey mid = MidGrey::checker;
  RedAs red = RedAs::black;  // dark grey by default on four greys
  int rotate = 0;            // clockwise, in degrees: 0, 90, 180 or 270, before the layout
  int pad = 1;               // rows padded with paper to a multiple of this many pixels
  std::string name;          // the C identifier that the macros and arrays are named after
};

// What a unit and its header are asked for besides the layout.
struct UnitOptions {
  NativeString header;                // where the header goes; empty: one file, no header
  std::string unit_file;              // the unit's file name, which the header names
  std::vector<std::string> includes;  // other headers that the header includes
  std::string link_prefix;            // put before every name in the link; may be empty
  bool compress = false;              // the rows compressed, read through bmp2epd_unpack.c
};

}  // namespace bmp2epd
