/* Prints the badge's rows in the bwr layout (a black and a red plane, as GxEPD2 draws them), read
   through its functions from their compressed rows, on the serial port. */
#include "badge.h"
#include "show_rows.h"

static unsigned char row[BADGE_WIDTH_BYTES];

int main(void) {
  serial_start();
  show_rows("badge_black", badge_read_black_row, BADGE_HEIGHT_PIXELS, BADGE_WIDTH_BYTES, row);
  show_rows("badge_red", badge_read_red_row, BADGE_HEIGHT_PIXELS, BADGE_WIDTH_BYTES, row);
  show_end();
  return 0;
}
