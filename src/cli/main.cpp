/*
 * Makes run_bmp2epd the program's entry point, through the platform layer's main macro.
 */
#include "cli/driver.h"
#include "platform/native_main.h"

BMP2EPD_NATIVE_MAIN(bmp2epd::run_bmp2epd)
