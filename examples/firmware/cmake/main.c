/* Prints the badge's rows on the serial port: its planes, read through their functions, and its
   bwr layout (a black and a red plane, as GxEPD2 draws them). */
#include "badge.h"
#include "show_rows.h"

static unsigned char row[BADGE_WIDTH_GREY_BYTES];

int main(void) {
  serial_start();
  show_rows("badge_grey", badge_read_grey_row, BADGE_HEIGHT_PIXELS, BADGE_WIDTH_GREY_BYTES, row);
  show_rows("badge_red", badge_read_red_row, BADGE_HEIGHT_PIXELS, BADGE_WIDTH_RED_BYTES, row);
  show_rows("badge_bwr_black", badge_bwr_read_black_row, BADGE_BWR_HEIGHT_PIXELS,
            BADGE_BWR_WIDTH_BYTES, row);
  show_rows("badge_bwr_red", badge_bwr_read_red_row, BADGE_BWR_HEIGHT_PIXELS,
            BADGE_BWR_WIDTH_BYTES, row);
  show_end();
  return 0;
}
