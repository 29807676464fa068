/* badge_bwr: 296 x 128 pixels in the bwr layout (ink 1, mid grey as a checker),
   by bmp2epd-layout. Its unit, "badge_bwr.c", defines the arrays and the functions.
   Generated: do not edit. */
#ifndef BMP2EPD_PICTURE_BADGE_BWR_H
#define BMP2EPD_PICTURE_BADGE_BWR_H

#define BADGE_BWR_WIDTH_PIXELS 296
#define BADGE_BWR_HEIGHT_PIXELS 128
#define BADGE_BWR_WIDTH_BYTES 37

/* The names in the link carry a mark of their own, so that a picture of this name in another
   library of the program stays apart from this one. */
#define badge_bwr_read_black_row bmp2epd_8f51ef3b_badge_bwr_read_black_row
#define badge_bwr_read_red_row bmp2epd_8f51ef3b_badge_bwr_read_red_row
#define badge_bwr_black bmp2epd_8f51ef3b_badge_bwr_black
#define badge_bwr_red bmp2epd_8f51ef3b_badge_bwr_red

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
void badge_bwr_read_black_row(unsigned int y, unsigned char *row); /* BADGE_BWR_WIDTH_BYTES */
void badge_bwr_read_red_row(unsigned int y, unsigned char *row); /* BADGE_BWR_WIDTH_BYTES */

/* The arrays, where each is one array on the target. On AVR they are in flash, and
   pgm_read_byte reads them right only in its first 64 KiB: read them through the functions.
   Drawn with:
     GxEPD2_3C: display.drawImage(badge_bwr_black, badge_bwr_red, x, y, BADGE_BWR_WIDTH_PIXELS, BADGE_BWR_HEIGHT_PIXELS, true, false, true);
     Adafruit GFX: display.drawBitmap(x, y, badge_bwr_black, BADGE_BWR_WIDTH_PIXELS, BADGE_BWR_HEIGHT_PIXELS, GxEPD_BLACK); display.drawBitmap(x, y, badge_bwr_red, BADGE_BWR_WIDTH_PIXELS, BADGE_BWR_HEIGHT_PIXELS, GxEPD_RED);
*/
extern const unsigned char badge_bwr_black[4736];
extern const unsigned char badge_bwr_red[4736];

#ifdef __cplusplus
}
#endif

#endif
