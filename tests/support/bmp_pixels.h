// The pixels of a 24-bit BMP file as bmp2epd's loader reads them, for tests that look at what
// another tool or the preview drew.
#pragma once

#include <filesystem>
#include <optional>

#include "support/bmp_builder.h"

namespace test {

// Top row first; nothing for a file that the loader does not take as a 24-bit picture.
std::optional<Picture> read_24bit_bmp(const std::filesystem::path& path);

}  // namespace test
