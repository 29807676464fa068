// libFuzzer target: arbitrary text as a C source file through bmp2epd-preview's reader and,
// where it accepts it, the preview drawing.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "preview/c_source_reader.h"
#include "preview/preview_bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto reading =
      bmp2epd::read_c_source(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!reading.planes) return 0;
  const auto& planes = *reading.planes;
  // An accepted file holds exactly the rows its macros declare.
  if (planes.grey.size() != static_cast<std::size_t>(planes.grey_row_bytes) *
                                static_cast<std::size_t>(planes.height) ||
      planes.red.size() != static_cast<std::size_t>(planes.red_row_bytes) *
                               static_cast<std::size_t>(planes.height)) {
    std::abort();
  }
  const auto preview = bmp2epd::make_preview(planes);
  if (preview &&
      preview->counts.white + preview->counts.mid_grey + preview->counts.dark +
              preview->counts.red !=
          static_cast<std::uint64_t>(planes.width) * static_cast<std::uint64_t>(planes.height)) {
    std::abort();
  }
  return 0;
}
