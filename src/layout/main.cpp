// bmp2epd-layout: writes a picture that bmp2epd converted in the layout a display library draws.
#include <cstdio>

#include "layout/driver.h"
#include "platform/native_main.h"

namespace {

int run(std::span<const bmp2epd::NativeChar* const> args) {
  return bmp2epd::run_layout(args, stdout, bmp2epd::fastest_instruction_set());
}

}  // namespace

BMP2EPD_NATIVE_MAIN(run)
