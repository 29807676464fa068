// libFuzzer target: arbitrary text as a C source file through the reader, whole and as a
// stream, and, where it accepts it, the preview drawing; text that begins as a file of
// bmp2epd-layout's through the layout reader (and the decoder, for compressed rows) and the
// panel's drawing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "c_source/layout_reader.h"
#include "c_source/reader.h"
#include "platform/platform.h"
#include "preview/preview_bmp.h"

namespace {

using Reading = bmp2epd::Result<bmp2epd::SourcePlanes, bmp2epd::SourceFault>;

// Read from a stream, piece by piece, the text must give what it gives read whole.
void check_stream_reading_agrees(const std::uint8_t* data, std::size_t size, const Reading& whole) {
  if (size == 0) return;  // fmemopen refuses an empty buffer
  const bmp2epd::FilePtr stream(fmemopen(const_cast<std::uint8_t*>(data), size, "rb"));
  if (!stream) return;
  const auto streamed = bmp2epd::read_c_source(stream.get());
  const bool agree = whole.ok() == streamed.ok() &&
                     (whole.ok() ? whole->grey == streamed->grey && whole->red == streamed->red
                                 : whole.error().line == streamed.error().line &&
                                       whole.error().message == streamed.error().message);
  if (!agree) std::abort();
}

// A file of bmp2epd-layout's (a layout, a unit of raw or compressed rows) that the reader accepts
// gives planes of its size, which the preview counts whole.
void check_layout_reading(std::string_view text) {
  if (!bmp2epd::layout_output_of(text)) return;
  const auto layout = bmp2epd::read_layout_source(text);
  if (!layout || layout->output == bmp2epd::LayoutOutput::header) return;
  const auto planes = bmp2epd::planes_as_the_panel_shows(*layout);
  const auto counts = bmp2epd::count_classes(planes);
  if (counts.white + counts.mid_grey + counts.dark + counts.red !=
      static_cast<std::uint64_t>(planes.width) * static_cast<std::uint64_t>(planes.height)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_layout_reading(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto reading =
      bmp2epd::read_c_source(std::string_view(reinterpret_cast<const char*>(data), size));
  check_stream_reading_agrees(data, size, reading);
  if (!reading) return 0;
  const auto& planes = *reading;
  // An accepted file holds exactly the rows its macros declare.
  if (planes.grey.size() != static_cast<std::size_t>(planes.grey_row_bytes) *
                                static_cast<std::size_t>(planes.height) ||
      planes.red.size() != static_cast<std::size_t>(planes.red_row_bytes) *
                               static_cast<std::size_t>(planes.height)) {
    std::abort();
  }
  const auto counts = bmp2epd::count_classes(planes);
  if (counts.white + counts.mid_grey + counts.dark + counts.red !=
      static_cast<std::uint64_t>(planes.width) * static_cast<std::uint64_t>(planes.height)) {
    std::abort();
  }
  if (bmp2epd::fits_a_bmp(planes)) {
    // Built once: its tables take longer than most inputs do.
    static const bmp2epd::PreviewColours colours{bmp2epd::Palette{bmp2epd::LayoutKind::planes}};
    const bmp2epd::FilePtr sink(std::fopen("/dev/null", "wb"));
    if (!bmp2epd::write_preview(sink.get(), planes, colours).ok()) std::abort();
  }
  return 0;
}
