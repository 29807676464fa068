// The smaller picture from C++: the same header, the same arrays, one copy of each.
#include "badge.h"
#include "output.h"
#include "small.h"

static_assert(sizeof small_red_1bpp == SMALL_WIDTH_RED_BYTES * SMALL_HEIGHT_PIXELS,
              "the header's sizes agree with the arrays");
static_assert(SMALL_WIDTH_PIXELS != BADGE_WIDTH_PIXELS, "two pictures of different sizes");

extern "C" void show_small() {
  put_plane("small_grey_2bpp", small_grey_2bpp, sizeof small_grey_2bpp);
  put_plane("small_red_1bpp", small_red_1bpp, sizeof small_red_1bpp);
}
