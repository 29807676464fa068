/* badge: 296 x 128 pixels in the planes layout (grey 0 white, 1 mid grey, 3 dark; red 1 where red),
   by bmp2epd-layout. Its unit, "badge.c", defines the arrays and the functions.
   Generated: do not edit. */
#ifndef BMP2EPD_PICTURE_BADGE_H
#define BMP2EPD_PICTURE_BADGE_H

#define BADGE_WIDTH_PIXELS 296
#define BADGE_HEIGHT_PIXELS 128
#define BADGE_WIDTH_GREY_BYTES 74
#define BADGE_WIDTH_RED_BYTES 37

#include "badge_bwr.h"

/* The names in the link carry a mark of their own, so that a picture of this name in another
   library of the program stays apart from this one. */
#define badge_grey_at bmp2epd_8f51ef3b_badge_grey_at
#define badge_red_at bmp2epd_8f51ef3b_badge_red_at
#define badge_read_grey_row bmp2epd_8f51ef3b_badge_read_grey_row
#define badge_read_red_row bmp2epd_8f51ef3b_badge_read_red_row
#define badge_grey_2bpp bmp2epd_8f51ef3b_badge_grey_2bpp
#define badge_red_1bpp bmp2epd_8f51ef3b_badge_red_1bpp

#ifdef __cplusplus
extern "C" {
#endif

/* Rows run top first, the leftmost pixel in the most significant bits. The functions read
   them right on every target and wherever the linker puts them: on AVR from flash, with
   far addresses where it has more than 64 KiB. They take y from 0 to HEIGHT_PIXELS - 1 and
   x from 0 to WIDTH_PIXELS - 1. A row below the picture reads as paper, and so does a
   pixel outside it unless NDEBUG is defined, where reading one is undefined and the pixel
   readers check nothing. They keep nothing between calls, so an interrupt may call
   them. */
unsigned char badge_grey_at(unsigned int x, unsigned int y); /* 0 white, 1 mid grey, 3 dark */
unsigned char badge_red_at(unsigned int x, unsigned int y);  /* 1 where the pixel is red */
void badge_read_grey_row(unsigned int y, unsigned char *row); /* BADGE_WIDTH_GREY_BYTES */
void badge_read_red_row(unsigned int y, unsigned char *row); /* BADGE_WIDTH_RED_BYTES */

/* The arrays, where each is one array on the target. On AVR they are in flash, and
   pgm_read_byte reads them right only in its first 64 KiB: read them through the functions. */
extern const unsigned char badge_grey_2bpp[9472];
extern const unsigned char badge_red_1bpp[4736];

#ifdef __cplusplus
}
#endif

#endif
