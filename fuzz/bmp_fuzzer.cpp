// libFuzzer target: arbitrary bytes as a BMP file through the loader and, where it accepts
// a 24-bit picture that the tool converts, the whole conversion. Any crash, overread, leak or
// undefined behaviour is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include "bmp/bmp_loader.h"
#include "core/conversion.h"
#include "planes/plane_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;  // fmemopen refuses an empty buffer; the loader's tests cover it
  bmp2epd::FilePtr input(fmemopen(const_cast<std::uint8_t*>(data), size, "rb"));
  if (!input) return 0;
  const auto result = bmp2epd::read_bmp(std::move(input));
  if (!result) return 0;
  const auto* picture = std::get_if<bmp2epd::Rgb24Picture>(&*result);
  if (picture == nullptr ||
      !bmp2epd::planes_fit_c_arrays(picture->geometry.width, picture->geometry.height)) {
    return 0;
  }
  const bmp2epd::FilePtr sink(std::fopen("/dev/null", "w"));
  // A picture the loader accepted must always convert.
  if (!bmp2epd::convert_picture(*picture, "fuzz.bmp", sink.get(),
                                bmp2epd::fastest_instruction_set())
           .ok()) {
    std::abort();
  }
  return 0;
}
