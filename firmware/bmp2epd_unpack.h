/* The decoder of the compressed pictures that bmp2epd-layout --compress writes. A firmware
   compiles bmp2epd_unpack.c once, however many pictures it holds; each picture's unit calls it
   from its row readers. compressed_format.md, among bmp2epd's documents, describes the data. */
#ifndef BMP2EPD_UNPACK_H
#define BMP2EPD_UNPACK_H

/* The version of the data that this decoder reads. A unit written for another stops the build,
   and data of another version is refused when it is read. */
#define BMP2EPD_UNPACK_FORMAT 1

#if defined(__AVR__)
#include <avr/pgmspace.h>
#include <stdint.h>
#if FLASHEND > 0xFFFF
/* Far addresses: the data may lie beyond the first 64 KiB of flash. */
typedef uint_farptr_t bmp2epd_flash;
#else
typedef uint16_t bmp2epd_flash;
#endif
/* An offset in the data, which on AVR holds less than 64 KiB. */
typedef unsigned int bmp2epd_offset;
#else
typedef const unsigned char *bmp2epd_flash;
typedef unsigned long bmp2epd_offset;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Where reading in order goes on from: a row of the picture that is decoded without the rows
   above it. Each compressed array has one, zero at the start. */
typedef struct bmp2epd_cursor {
  bmp2epd_offset key_place;
  unsigned int key_row;
} bmp2epd_cursor;

/* Writes row y of a compressed array of size bytes at data, whose rows hold row_bytes each,
   into row. Rows read in order cost least; any order reads right. Returns 0, or 1 where the
   data is not what this decoder reads: then the row is zeros. y must be a row of the picture. */
int bmp2epd_unpack_row(bmp2epd_flash data, bmp2epd_offset size, unsigned int row_bytes,
                       bmp2epd_cursor *cursor, unsigned int y, unsigned char *row);

#ifdef __cplusplus
}
#endif

#endif
