// Writes RGBA pictures as baseline JPEG files (their transparency dropped), with an EXIF
// Orientation tag where asked: the files that phones and cameras write.
#pragma once

#include <cstdint>
#include <vector>

#include "support/png_writer.h"

namespace test {

// quality from 1 to 100; at 90 and above every colour keeps its full resolution.
std::vector<std::uint8_t> jpeg_of(const RgbaPicture& picture, int quality = 95);

// The JPEG with an EXIF block after its start whose first directory holds the Orientation tag,
// written big-endian ("MM") or little-endian ("II").
std::vector<std::uint8_t> with_exif_orientation(std::vector<std::uint8_t> jpeg,
                                                std::uint16_t orientation, bool big_endian);

}  // namespace test
