// The small picture, and the badge's bwr layout, from C++: the same header, the same arrays, one
// copy of each.
#include "badge.h"
#include "output.h"
#include "small.h"

// Prints a line for each row of the small picture, summed once from the row functions and once
// from single pixels, when the C program's main calls show_from_cpp.
static_assert(SMALL_WIDTH_PIXELS % 8 != 0, "a width that is not a multiple of 8");
// Adding 7 rounds up to whole bytes: 9 pixels take 2.
static_assert(BADGE_BWR_WIDTH_BYTES == (BADGE_WIDTH_PIXELS + 7) / 8, "the layout's rows");

namespace {

unsigned char row[32];

void show_small() {
  for (unsigned int y = 0; y < SMALL_HEIGHT_PIXELS; ++y) {
    unsigned int sums[4];
    small_read_grey_row(y, row);
    sums[0] = checksum(row, SMALL_WIDTH_GREY_BYTES);
    small_read_red_row(y, row);
    sums[1] = checksum(row, SMALL_WIDTH_RED_BYTES);
    // Cleared because the pixels are ORed in.
    for (unsigned char& byte : row) byte = 0;
    for (unsigned int x = 0; x < SMALL_WIDTH_PIXELS; ++x) {
      row[x / 4] = static_cast<unsigned char>(row[x / 4] | small_grey_at(x, y) << (6 - 2 * (x % 4)));
    }
    sums[2] = checksum(row, SMALL_WIDTH_GREY_BYTES);
    for (unsigned char& byte : row) byte = 0;
    for (unsigned int x = 0; x < SMALL_WIDTH_PIXELS; ++x) {
      row[x / 8] = static_cast<unsigned char>(row[x / 8] | small_red_at(x, y) << (7 - x % 8));
    }
    sums[3] = checksum(row, SMALL_WIDTH_RED_BYTES);
    put_row("small", y, sums);
  }
}

}  // namespace

// C linkage lets main, compiled as C, find this function by its plain name.
extern "C" void show_from_cpp() { show_small(); }
