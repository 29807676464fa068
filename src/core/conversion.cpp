#include "core/conversion.h"

#include <cerrno>

#include "c_source/writer.h"
#include "planes/plane_layout.h"
#include "planes/row_packer.h"

namespace bmp2epd {

namespace {

using ConversionFailure = Failure<ConversionReason>;

ConversionFailure failure_of(const LoadFailure& input) {
  if (input.reason == LoadReason::read_failed) {
    return {ConversionReason::input_read_failed, input.error_number};
  }
  return {ConversionReason::input_cut_short};
}

}  // namespace

Status<ConversionFailure> convert_picture(const Rgb24Picture& picture, NativeStringView input_path,
                                          std::FILE* out, InstructionSet set) {
  const PlaneLayout layout = plane_layout(picture.geometry.width, picture.geometry.height);
  const PixelRows& rows = picture.rows;
  const auto red_row_bytes = static_cast<std::size_t>(layout.red_row_bytes);
  const auto height = static_cast<std::size_t>(layout.height);

  // The red plane, a twenty-fourth of the pixel data's size, waits while the grey rows are
  // written; the packer fills every byte of it and of each grey piece.
  auto writer = CSourceWriter::make(out, layout, set);
  const LargeBuffer red_plane = allocate_large_buffer(red_row_bytes * height);
  const auto grey_piece_bytes =
      static_cast<std::size_t>(grey_row_bytes(static_cast<std::int64_t>(rows.band_pixels())));
  const LargeBuffer grey_piece = allocate_large_buffer(grey_piece_bytes);
  const LargeBuffer band_buffer = allocate_large_buffer(rows.band_bytes());
  if (!writer || !red_plane || !grey_piece || !band_buffer) {
    return ConversionFailure{ConversionReason::out_of_memory, ENOMEM};
  }

  writer->write_head(input_path);
  writer->begin_plane(CSourceWriter::Plane::grey);
  const std::span band_space(band_buffer.get(), rows.band_bytes());
  for (std::size_t b = 0; b < rows.band_count(); ++b) {
    const auto band = rows.read_band(b, band_space);
    if (!band) return failure_of(band.error());
    // A piece starts on a whole byte of both planes; its grey bytes follow the row's earlier
    // ones in the text.
    const std::size_t red_offset = band->first_pixel / red_pixels_a_byte;
    const std::span grey_bytes(
        grey_piece.get(),
        static_cast<std::size_t>(grey_row_bytes(static_cast<std::int64_t>(band->pixels))));
    for (std::size_t i = 0; i < band->rows; ++i) {
      std::uint8_t* red_row = red_plane.get() + (band->first_row + i) * red_row_bytes;
      pack_row(set, band->row(i), band->pixels, {grey_piece.get(), red_row + red_offset});
      writer->add_bytes(grey_bytes);
      if (band->ends_rows) writer->end_row();
    }
  }

  writer->begin_plane(CSourceWriter::Plane::red);
  for (std::size_t y = 0; y < height; ++y) {
    writer->add_bytes(std::span(red_plane.get() + y * red_row_bytes, red_row_bytes));
    writer->end_row();
  }
  if (auto finished = writer->finish(); !finished) {
    return ConversionFailure{ConversionReason::output_failed, finished.error().error_number};
  }
  return {};
}

}  // namespace bmp2epd
