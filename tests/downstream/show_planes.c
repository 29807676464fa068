/* Reads every picture and layout through each of its functions, row by row, from C (and two of
   them from C++), prints a checksum line a row, then stops. */
#include <string.h>

#include "badge.h"
#include "output.h"
#include "packed.h"
#include "packed_bw.h"
#include "packed_bwr.h"
#include "packed_grey4.h"
#include "panel.h"
#include "small.h"

#if defined(BMP2EPD_PREPARED)
#include "logo.h"
#include "photo.h"
#include "photo_grey4.h"
#endif

/* The argument order differs between the two types: pixel readers take x before y, while row
   readers take y and then the buffer to fill. */
typedef unsigned char (*PixelReader)(unsigned int x, unsigned int y);
typedef void (*RowReader)(unsigned int y, unsigned char* row);

struct Picture {
  const char* name;
  /* The row sizes count whole bytes: a width of 13 takes 4 grey bytes at four pixels a byte and 2
     red bytes at eight. */
  unsigned int width, height, grey_row_bytes, red_row_bytes;
  PixelReader grey_at, red_at;
  RowReader read_grey_row, read_red_row;
};

/* Both running sums are reduced modulo 255 at each step, so they stay below 255 and the result
   fits an unsigned int of 16 bits. The bytes 1, 2 give low 1 then 3 and high 1 then 4, so 0x0403.
   No bytes give 0. */
unsigned int checksum(const unsigned char* bytes, unsigned int size) {
  unsigned int low = 0, high = 0, i;
  for (i = 0; i < size; ++i) {
    low = (low + bytes[i]) % 255;
    high = (high + low) % 255;
  }
  return high << 8 | low;
}

static void put_hex(unsigned int value) {
  static const char hex[] = "0123456789ABCDEF";
  /* Signed, so that the loop ends when the shift drops from 0 to -4. Four digits are printed with
     leading zeros, and bits above the 16th would be lost. */
  int shift;
  for (shift = 12; shift >= 0; shift -= 4) put_char(hex[value >> shift & 15]);
}

void put_row(const char* name, unsigned int y, unsigned int sums[4]) {
  int i;
  while (*name) put_char(*name++);
  put_char(' ');
  put_hex(y);
  for (i = 0; i < 4; ++i) {
    put_char(' ');
    put_hex(sums[i]);
  }
  put_char('\n');
}

/* The widest row of any picture here: 800 pixels of grey. */
static unsigned char row[200];

/* Reads each row twice, through the row functions and then pixel by pixel, so that sums[2] can be
   compared with sums[0] and sums[3] with sums[1]. Everything goes through the one shared buffer,
   so each checksum must be taken before the next read overwrites it. */
static void show(const struct Picture* p) {
  unsigned int x, y, i;
  for (y = 0; y < p->height; ++y) {
    unsigned int sums[4];
    p->read_grey_row(y, row);
    sums[0] = checksum(row, p->grey_row_bytes);
    p->read_red_row(y, row);
    sums[1] = checksum(row, p->red_row_bytes);
    /* The pixels are merged with OR below, so what the last read left must be cleared first.
       Padding bits past the width stay zero, and the bytes match the row function's only where its
       padding is zero too. */
    for (i = 0; i < p->grey_row_bytes; ++i) row[i] = 0;
    for (x = 0; x < p->width; ++x) {
      /* The leftmost pixel takes the top two bits: x = 5 goes to byte 1, shifted left by 4. */
      row[x / 4] = (unsigned char)(row[x / 4] | p->grey_at(x, y) << (6 - 2 * (x % 4)));
    }
    sums[2] = checksum(row, p->grey_row_bytes);
    for (i = 0; i < p->red_row_bytes; ++i) row[i] = 0;
    for (x = 0; x < p->width; ++x) {
      /* One bit a pixel here: x = 10 goes to byte 1, shifted left by 5. */
      row[x / 8] = (unsigned char)(row[x / 8] | p->red_at(x, y) << (7 - x % 8));
    }
    sums[3] = checksum(row, p->red_row_bytes);
    put_row(p->name, y, sums);
  }
}

/* The layouts, through their row functions. */
struct Layout {
  const char* name;
  /* One row size serves both arrays of a layout. */
  unsigned int height, row_bytes;
  RowReader first, second; /* second: none where the layout has one array */
};

static void show_layout(const struct Layout* layout) {
  unsigned int y;
  for (y = 0; y < layout->height; ++y) {
    /* The last two sums stay 0 because a layout has no pixel readers here, and the second stays 0
       where there is one array. */
    unsigned int sums[4] = {0, 0, 0, 0};
    layout->first(y, row);
    sums[0] = checksum(row, layout->row_bytes);
    if (layout->second) {
      layout->second(y, row);
      sums[1] = checksum(row, layout->row_bytes);
    }
    put_row(layout->name, y, sums);
  }
}

/* The badge's bwr layout, as the display libraries read it: its arrays, with far addresses on
   an AVR, where the linker may put them beyond the first 64 KiB of flash. */
#if defined(__AVR__)
#include <avr/pgmspace.h>
/* A macro, since pgm_get_far_address needs the array's own symbol and not a pointer to it. The
   index is added to the 32-bit address afterwards. */
#define LAYOUT_BYTE(array, i) pgm_read_byte_far(pgm_get_far_address(array) + (i))
#else
#define LAYOUT_BYTE(array, i) ((array)[i])
#endif

/* Skips the row functions but sums the same bytes, so each line should carry the sums of the
   "badge_bwr" line for that row. */
static void show_layout_arrays(void) {
  unsigned int y, i;
  for (y = 0; y < BADGE_BWR_HEIGHT_PIXELS; ++y) {
    unsigned int sums[4] = {0, 0, 0, 0};
    /* The last row starts at 127 * 37 = 4699, and its last byte is 4735, the end of the 4736-byte
       array. */
    const unsigned long start = (unsigned long)y * BADGE_BWR_WIDTH_BYTES;
    for (i = 0; i < BADGE_BWR_WIDTH_BYTES; ++i) row[i] = LAYOUT_BYTE(badge_bwr_black, start + i);
    sums[0] = checksum(row, BADGE_BWR_WIDTH_BYTES);
    for (i = 0; i < BADGE_BWR_WIDTH_BYTES; ++i) row[i] = LAYOUT_BYTE(badge_bwr_red, start + i);
    sums[1] = checksum(row, BADGE_BWR_WIDTH_BYTES);
    put_row("badge_bwr_arrays", y, sums);
  }
}

/* Compressed rows, read in order, backwards and in a scattered order: each row a line of the
   order's name, in the layouts' form (no pixel functions). */
static void show_compressed(const char* name, unsigned int height, unsigned int first_bytes,
                            unsigned int second_bytes, RowReader first, RowReader second) {
  static const char* const orders[] = {"", "_backwards", "_scattered"};
  /* Must hold the name, a suffix of up to 10 characters and the terminator, so a name may have at
     most 29 characters; nothing checks this. */
  char line_name[40];
  unsigned int order, i, y;
  for (order = 0; order < 3; ++order) {
    strcpy(line_name, name);
    strcat(line_name, orders[order]);
    for (i = 0; i < height; ++i) {
      unsigned int sums[4] = {0, 0, 0, 0};
      /* The scattered order steps by 37 rows and wraps: with 128 rows it reads 0, 37, 74, 111, 20.
         As 37 is prime, it meets each row once unless the height is a multiple of 37. The long
         factor keeps the product from wrapping where unsigned int has 16 bits, which would happen
         from i = 1772. */
      y = order == 0 ? i : order == 1 ? height - 1 - i : (unsigned int)((i * 37ul) % height);
      first(y, row);
      sums[0] = checksum(row, first_bytes);
      if (second) {
        second(y, row);
        sums[1] = checksum(row, second_bytes);
      }
      put_row(line_name, y, sums);
    }
  }
}

/* The header's sizes are compile-time constants that agree with the arrays. */
typedef char badge_sizes_agree[sizeof badge_grey_2bpp ==
                                       BADGE_WIDTH_GREY_BYTES * BADGE_HEIGHT_PIXELS
                                   ? 1
                                   : -1];

/* The order of these calls is the order of the output lines. */
int main(void) {
  static const struct Picture pictures[] = {
      {"badge", BADGE_WIDTH_PIXELS, BADGE_HEIGHT_PIXELS, BADGE_WIDTH_GREY_BYTES,
       BADGE_WIDTH_RED_BYTES, badge_grey_at, badge_red_at, badge_read_grey_row,
       badge_read_red_row},
      {"panel", PANEL_WIDTH_PIXELS, PANEL_HEIGHT_PIXELS, PANEL_WIDTH_GREY_BYTES,
       PANEL_WIDTH_RED_BYTES, panel_grey_at, panel_red_at, panel_read_grey_row,
       panel_read_red_row},
#if defined(BMP2EPD_PREPARED)
      {"logo", LOGO_WIDTH_PIXELS, LOGO_HEIGHT_PIXELS, LOGO_WIDTH_GREY_BYTES, LOGO_WIDTH_RED_BYTES,
       logo_grey_at, logo_red_at, logo_read_grey_row, logo_read_red_row},
      {"photo", PHOTO_WIDTH_PIXELS, PHOTO_HEIGHT_PIXELS, PHOTO_WIDTH_GREY_BYTES,
       PHOTO_WIDTH_RED_BYTES, photo_grey_at, photo_red_at, photo_read_grey_row,
       photo_read_red_row},
#endif
  };
  static const struct Layout layouts[] = {
      {"badge_bwr", BADGE_BWR_HEIGHT_PIXELS, BADGE_BWR_WIDTH_BYTES, badge_bwr_read_black_row,
       badge_bwr_read_red_row},
      {"badge_grey4", BADGE_GREY4_HEIGHT_PIXELS, BADGE_GREY4_WIDTH_BYTES,
       badge_grey4_read_grey_row, 0},
      {"panel_bw", PANEL_BW_HEIGHT_PIXELS, PANEL_BW_WIDTH_BYTES, panel_bw_read_black_row, 0},
      {"small_bw", SMALL_BW_HEIGHT_PIXELS, SMALL_BW_WIDTH_BYTES, small_bw_read_black_row, 0},
#if defined(BMP2EPD_PREPARED)
      {"photo_bwr", PHOTO_BWR_HEIGHT_PIXELS, PHOTO_BWR_WIDTH_BYTES, photo_bwr_read_black_row,
       photo_bwr_read_red_row},
      {"photo_grey4", PHOTO_GREY4_HEIGHT_PIXELS, PHOTO_GREY4_WIDTH_BYTES,
       photo_grey4_read_grey_row, 0},
#endif
  };
  unsigned int i;
  /* The counts come from the tables themselves, so entries added under BMP2EPD_PREPARED are shown
     without further changes. */
  for (i = 0; i < sizeof pictures / sizeof pictures[0]; ++i) show(&pictures[i]);
  for (i = 0; i < sizeof layouts / sizeof layouts[0]; ++i) show_layout(&layouts[i]);
  show_layout_arrays();
  show_compressed("packed", PACKED_HEIGHT_PIXELS, PACKED_WIDTH_GREY_BYTES, PACKED_WIDTH_RED_BYTES,
                  packed_read_grey_row, packed_read_red_row);
  show_compressed("packed_bwr", PACKED_BWR_HEIGHT_PIXELS, PACKED_BWR_WIDTH_BYTES,
                  PACKED_BWR_WIDTH_BYTES, packed_bwr_read_black_row, packed_bwr_read_red_row);
  /* With one array there is no second reader, and its size of 0 is not used. */
  show_compressed("packed_bw", PACKED_BW_HEIGHT_PIXELS, PACKED_BW_WIDTH_BYTES, 0,
                  packed_bw_read_black_row, 0);
  show_compressed("packed_grey4", PACKED_GREY4_HEIGHT_PIXELS, PACKED_GREY4_WIDTH_BYTES, 0,
                  packed_grey4_read_grey_row, 0);
  show_from_cpp();
  /* Must come last, since it ends the output with END. On the host it returns and main finishes
     normally; on the ARM board it calls exit. */
  stop();
  return 0;
}
