// bmp2epd-preview: draws a C source file written by bmp2epd as the panel will show it.
#include <cstdio>

#include "platform/native_main.h"
#include "preview/driver.h"

namespace {

int run(std::span<const bmp2epd::NativeChar* const> args) {
  return bmp2epd::run_preview(args, stdout);
}

}  // namespace

BMP2EPD_NATIVE_MAIN(run)
