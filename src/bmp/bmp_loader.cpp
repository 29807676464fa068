#include "bmp/bmp_loader.h"

#include <algorithm>
#include <array>

namespace bmp2epd {

namespace {

constexpr std::size_t headers_bytes = file_header_bytes + info_header_bytes;

// Below 40 bytes are the OS/2 headers, whose fields are laid out differently.
constexpr std::uint32_t min_info_header_bytes = 40;

// About this much of the file is read at a time.
constexpr std::size_t band_target_bytes = file_piece_bytes;

LoadFailure failure(LoadReason reason) { return {reason}; }

bool file_holds(std::uint64_t file_size, std::uint64_t offset, std::uint64_t count) {
  return count == 0 || (offset <= file_size && count <= file_size - offset);
}

LoadReason reason_for(GeometryFault fault) {
  switch (fault) {
    case GeometryFault::compressed: return LoadReason::compressed;
    case GeometryFault::no_pixels: return LoadReason::no_pixels;
    case GeometryFault::too_large_for_host: return LoadReason::too_large_for_host;
  }
  return LoadReason::no_pixels;
}

std::size_t ceiling_of(std::size_t count, std::size_t part) { return (count + part - 1) / part; }

}  // namespace

PixelRows::PixelRows(FilePtr file, std::uint64_t offset, const Rgb24Geometry& geometry)
    : file_(std::move(file)), offset_(offset), geometry_(geometry) {
  const auto height = static_cast<std::size_t>(geometry.height);
  const auto width = static_cast<std::size_t>(geometry.width);
  if (geometry.stride <= band_target_bytes) {
    rows_a_band_ = std::clamp<std::size_t>(band_target_bytes / geometry.stride, 1, height);
    piece_pixels_ = width;
    pieces_a_row_ = 1;
    band_count_ = ceiling_of(height, rows_a_band_);
  } else {
    // A row larger than a band is read in pieces, each a whole number of plane bytes.
    rows_a_band_ = 1;
    piece_pixels_ = band_target_bytes / 3 / piece_alignment * piece_alignment;
    pieces_a_row_ = ceiling_of(width, piece_pixels_);
    band_count_ = height * pieces_a_row_;
  }
}

std::size_t PixelRows::band_bytes() const {
  return pieces_a_row_ == 1 ? rows_a_band_ * geometry_.stride : 3 * piece_pixels_;
}

Result<PixelBand, LoadFailure> PixelRows::read_band(std::size_t index,
                                                    std::span<std::uint8_t> buffer) const {
  const auto height = static_cast<std::size_t>(geometry_.height);
  const auto width = static_cast<std::size_t>(geometry_.width);
  const std::size_t stride = geometry_.stride;
  PixelBand band;
  std::uint64_t at = 0;
  std::size_t bytes = 0;
  if (pieces_a_row_ == 1) {
    band.first_row = index * rows_a_band_;
    band.rows = std::min(rows_a_band_, height - band.first_row);
    band.pixels = width;
    // Rows go out top first: from the file's end backwards when it stores the top row last.
    const std::size_t first_stored =
        geometry_.top_down ? band.first_row : height - band.first_row - band.rows;
    at = offset_ + std::uint64_t{first_stored} * stride;
    bytes = band.rows * stride;
  } else {
    band.first_row = index / pieces_a_row_;
    band.rows = 1;
    band.first_pixel = index % pieces_a_row_ * piece_pixels_;
    band.pixels = std::min(piece_pixels_, width - band.first_pixel);
    const std::size_t stored = geometry_.top_down ? band.first_row : height - 1 - band.first_row;
    at = offset_ + std::uint64_t{stored} * stride + 3 * std::uint64_t{band.first_pixel};
    bytes = 3 * band.pixels;
  }
  band.ends_rows = band.first_pixel + band.pixels == width;
  band.top = geometry_.top_down ? buffer.data() : buffer.data() + (band.rows - 1) * stride;
  band.step = geometry_.top_down ? static_cast<std::ptrdiff_t>(stride)
                                 : -static_cast<std::ptrdiff_t>(stride);

  if (!seek_to(file_.get(), at)) return failure(LoadReason::rows_cut_short);
  if (auto read = read_exactly(file_.get(), buffer.first(bytes)); !read) {
    if (read.error().reason == ReadShort::ended_early) return failure(LoadReason::rows_cut_short);
    return LoadFailure{LoadReason::read_failed, read.error().error_number};
  }
  return band;
}

Result<BmpInspection, LoadFailure> inspect_bmp(std::span<const std::uint8_t> first_bytes,
                                               std::uint64_t file_size) {
  if (first_bytes.size() < headers_bytes) return failure(LoadReason::not_a_bmp);
  const auto file_header = parse_file_header(first_bytes.first<file_header_bytes>());
  if (file_header.bfType != bmp_mark) return failure(LoadReason::not_a_bmp);
  // bfSize, bfReserved1 and bfReserved2 are not used: bfSize is often wrong in the wild.
  const auto info = parse_info_header(first_bytes.subspan<file_header_bytes, info_header_bytes>());
  // biPlanes, the resolution and the palette counts do not change 24-bit rows.
  if (info.biSize < min_info_header_bytes) return failure(LoadReason::os2_header);

  if (info.biBitCount != 24) {
    if (!file_holds(file_size, file_header.bfOffBits, info.biSizeImage)) {
      return failure(LoadReason::other_depth_cut_short);
    }
    return BmpInspection{OtherDepth{info}};
  }

  const auto geometry = rgb24_geometry(info);
  if (const auto* fault = std::get_if<GeometryFault>(&geometry)) return failure(reason_for(*fault));
  const auto& rows = std::get<Rgb24Geometry>(geometry);
  // Pixel data inside the headers would convert header bytes as pixels.
  if (file_header.bfOffBits < first_pixel_offset(info)) {
    return failure(LoadReason::pixels_inside_headers);
  }
  if (info.biCompression == bi_bitfields) {
    if (!has_room_for_masks(info.biSize)) return failure(LoadReason::masks_have_no_place);
    // An alpha mask after the three does not matter to 24-bit pixels.
    if (first_bytes.size() < masks_offset + masks_bytes ||
        parse_channel_masks(first_bytes.subspan<masks_offset, masks_bytes>()) !=
            plain_rgb24_masks) {
      return failure(LoadReason::masks_not_plain);
    }
  }
  // Only the rows are read: biSizeImage is often 0 or wrong, and what lies past the rows is not
  // part of the picture. This is checked before any memory is allocated for them, so that a
  // damaged header cannot ask for more than the file has.
  if (!file_holds(file_size, file_header.bfOffBits, rows.pixel_bytes)) {
    return failure(LoadReason::rows_cut_short);
  }
  // Reading from bfOffBits also skips any header bytes beyond the first 40 and any colour table.
  return BmpInspection{Rgb24Layout{info, rows, file_header.bfOffBits}};
}

Result<LoadedBmp, LoadFailure> read_bmp(FilePtr file) {
  const auto file_size = stream_size(file.get());
  if (!file_size) return failure(LoadReason::no_file_size);
  std::array<std::uint8_t, inspected_bytes> first{};
  const auto first_size =
      static_cast<std::size_t>(std::min<std::uint64_t>(*file_size, first.size()));
  if (!seek_to(file.get(), 0) || !read_exactly(file.get(), std::span(first).first(first_size))) {
    return failure(LoadReason::not_a_bmp);
  }
  auto inspection = inspect_bmp(std::span(first).first(first_size), *file_size);
  if (!inspection) return inspection.error();
  if (auto* other = std::get_if<OtherDepth>(&*inspection)) return LoadedBmp{*other};
  const auto& layout = std::get<Rgb24Layout>(*inspection);
  return LoadedBmp{Rgb24Picture{layout.header, layout.geometry,
                                PixelRows(std::move(file), layout.pixel_offset, layout.geometry)}};
}

Result<LoadedBmp, LoadFailure> load_bmp(const NativeChar* path) {
  auto file = open_file(path, OpenMode::read_binary);
  if (!file) return LoadFailure{LoadReason::cannot_open, file.error().error_number};
  return read_bmp(std::move(*file));
}

}  // namespace bmp2epd
