// Feeds bytes to bmp2epd-prepare's steps as its driver runs them: the decoder (which must refuse
// or decode in bounded memory), then turning, fitting and dithering of what it decoded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "prepare/dithering.h"
#include "prepare/fitting.h"
#include "prepare/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bmp2epd;
  const auto picture = decode_picture(std::vector<std::uint8_t>(data, data + size));
  // Large pictures are the decoder's to refuse; the steps after it are fuzzed on small ones.
  constexpr std::int64_t most_fuzzed_pixels = 64 * 64;
  if (!picture || picture->width * picture->height > most_fuzzed_pixels) return 0;
  const Picture turned_picture = turned(upright(*picture), static_cast<int>(size % 4 * 90));
  const PanelSize panel{1 + static_cast<std::int64_t>(size % 17),
                        1 + static_cast<std::int64_t>(size % 7)};
  const Fit fit = size % 2 == 0 ? Fit::cover : Fit::contain;
  const Picture fitted_picture = fitted(turned_picture, panel, fit);
  const Palette bwr(LayoutKind::bwr);
  const auto prepared = in_panel_colours(fitted_picture, bwr, Dither::floyd_steinberg);
  (void)collapse_of(fitted_picture, prepared, bwr);
  (void)in_panel_colours(turned_picture, Palette(LayoutKind::grey4), Dither::atkinson);
  (void)in_panel_colours(turned_picture, Palette(LayoutKind::planes), Dither::none);
  return 0;
}
