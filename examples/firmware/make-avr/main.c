/* Prints the badge's rows, read through its functions, on the serial port. */
#include "badge.h"
#include "show_rows.h"

static unsigned char row[BADGE_WIDTH_GREY_BYTES];

int main(void) {
  serial_start();
  show_rows("badge_grey", badge_read_grey_row, BADGE_HEIGHT_PIXELS, BADGE_WIDTH_GREY_BYTES, row);
  show_rows("badge_red", badge_read_red_row, BADGE_HEIGHT_PIXELS, BADGE_WIDTH_RED_BYTES, row);
  show_end();
  return 0;
}
