// bmp2epd: converts a 24-bit BMP into the C source of its grey and red panel planes.
#include <cstdio>

#include "convert/driver.h"
#include "platform/native_main.h"

namespace {

int run(std::span<const bmp2epd::NativeChar* const> args) {
  return bmp2epd::run_bmp2epd(args, stdout, bmp2epd::fastest_instruction_set());
}

}  // namespace

BMP2EPD_NATIVE_MAIN(run)
