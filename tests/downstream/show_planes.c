/* Prints the larger picture's planes from C and the smaller one's from C++, then stops. */
#include "badge.h"
#include "output.h"
#include "small.h"

void put_plane(const char* name, const unsigned char* plane, unsigned long size) {
  static const char hex[] = "0123456789ABCDEF";
  unsigned long i;
  while (*name) put_char(*name++);
  for (i = 0; i < size; ++i) {
    const unsigned char byte = plane_byte(plane + i);
    put_char(' ');
    put_char(hex[byte >> 4]);
    put_char(hex[byte & 15]);
  }
  put_char('\n');
}

/* The header's sizes are compile-time constants that agree with the arrays. */
typedef char badge_sizes_agree[sizeof badge_grey_2bpp ==
                                       BADGE_WIDTH_GREY_BYTES * BADGE_HEIGHT_PIXELS
                                   ? 1
                                   : -1];

int main(void) {
  put_plane("badge_grey_2bpp", badge_grey_2bpp, sizeof badge_grey_2bpp);
  put_plane("badge_red_1bpp", badge_red_1bpp, sizeof badge_red_1bpp);
  show_small();
  stop();
  return 0;
}
