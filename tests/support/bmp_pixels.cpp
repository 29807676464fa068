/*
 * Loads a BMP with the program's own loader and copies its bands of rows into one Picture. A
 * failed load, another picture type or a failed band read each give nullopt, never a partly filled
 * picture.
 */
#include "support/bmp_pixels.h"

#include <variant>
#include <vector>

#include "bmp/bmp_loader.h"

namespace test {

std::optional<Picture> read_24bit_bmp(const std::filesystem::path& path) {
  const auto loaded = bmp2epd::load_bmp(path.c_str());
  if (!loaded) return std::nullopt;
  const auto* picture = std::get_if<bmp2epd::Rgb24Picture>(&*loaded);
  if (picture == nullptr) return std::nullopt;
  Picture pixels{picture->geometry.width, picture->geometry.height, {}};
  const auto width = static_cast<std::size_t>(pixels.width);
  pixels.pixels.resize(width * static_cast<std::size_t>(pixels.height));
  // One buffer serves every band, so a band's pixels must be copied out before the next read_band.
  std::vector<std::uint8_t> buffer(picture->rows.band_bytes());
  for (std::size_t b = 0; b < picture->rows.band_count(); ++b) {
    const auto band = picture->rows.read_band(b, buffer);
    if (!band) return std::nullopt;
    for (std::size_t i = 0; i < band->rows; ++i) {
      const std::uint8_t* pixel = band->row(i);
      for (std::size_t x = 0; x < band->pixels; ++x, pixel += 3) {
        // A band may start at any row and column, so both offsets are added; the stored order is
        // blue, green, red.
        pixels.pixels[(band->first_row + i) * width + band->first_pixel + x] = {pixel[2], pixel[1],
                                                                                pixel[0]};
      }
    }
  }
  return pixels;
}

}  // namespace test
