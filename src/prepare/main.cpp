// bmp2epd-prepare: makes a picture of any common format ready for a panel, as a 24-bit BMP.
#include <cstdio>

#include "platform/native_main.h"
#include "prepare/driver.h"

namespace {

int run(std::span<const bmp2epd::NativeChar* const> args) {
  return bmp2epd::run_prepare(args, stdout, stderr);
}

}  // namespace

BMP2EPD_NATIVE_MAIN(run)
