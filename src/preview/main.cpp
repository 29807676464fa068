// bmp2epd-preview: draws a C source file written by bmp2epd as the panel will show it.
#include "platform/native_main.h"
#include "preview/driver.h"

BMP2EPD_NATIVE_MAIN(bmp2epd::run_preview)
