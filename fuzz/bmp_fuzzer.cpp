// libFuzzer target: arbitrary bytes as a BMP file through the loader and, where it accepts
// a 24-bit picture, the writer. Any crash, overread, leak or undefined behaviour is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include "bmp/bmp_loader.h"
#include "planes/c_source_writer.h"
#include "planes/plane_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;  // fmemopen refuses an empty buffer; the loader's tests cover it
  const bmp2epd::FilePtr input(fmemopen(const_cast<std::uint8_t*>(data), size, "rb"));
  if (!input) return 0;
  const auto result = bmp2epd::read_bmp(input.get(), bmp2epd::planes_fit_c_arrays);
  const auto* picture = std::get_if<bmp2epd::Rgb24Picture>(&result);
  if (picture == nullptr) return 0;

  const bmp2epd::FilePtr sink(std::fopen("/dev/null", "w"));
  // A picture the loader accepted must always convert.
  if (bmp2epd::write_c_source(sink.get(), "fuzz.bmp", *picture).failure !=
      bmp2epd::WriteResult::Failure::none) {
    std::abort();
  }
  return 0;
}
