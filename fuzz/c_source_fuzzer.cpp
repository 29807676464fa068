// libFuzzer target: arbitrary text as a C source file through bmp2epd-preview's reader, whole
// and as a stream, and, where it accepts it, the preview drawing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/platform.h"
#include "preview/c_source_reader.h"
#include "preview/preview_bmp.h"

namespace {

// Read from a stream, piece by piece, the text must give what it gives read whole.
void check_stream_reading_agrees(const std::uint8_t* data, std::size_t size,
                                 const bmp2epd::SourceReading& whole) {
  if (size == 0) return;  // fmemopen refuses an empty buffer
  const bmp2epd::FilePtr stream(fmemopen(const_cast<std::uint8_t*>(data), size, "rb"));
  if (!stream) return;
  const auto streamed = bmp2epd::read_c_source(stream.get());
  const bool same_planes = whole.planes.has_value() == streamed.planes.has_value() &&
                           (!whole.planes || (whole.planes->grey == streamed.planes->grey &&
                                              whole.planes->red == streamed.planes->red));
  if (!same_planes || whole.error.line != streamed.error.line ||
      whole.error.message != streamed.error.message) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto reading =
      bmp2epd::read_c_source(std::string_view(reinterpret_cast<const char*>(data), size));
  check_stream_reading_agrees(data, size, reading);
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
