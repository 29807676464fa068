/* The decoder of the compressed pictures that bmp2epd-layout --compress writes. A firmware
   compiles bmp2epd_unpack.c once, however many pictures it holds; each picture's unit calls it
   from its row readers. compressed_format.md, among bmp2epd's documents, describes the data. */
#ifndef BMP2EPD_UNPACK_H
#define BMP2EPD_UNPACK_H

/* The version of the data that this decoder reads. A unit written for another stops the build,
   and data of another version is refused when it is read. */
#define BMP2EPD_UNPACK_FORMAT 1

/* The data's format: every number that its encoder (bmp2epd-layout, in C++, which includes this
   header) and this decoder (in C, and in AVR assembly through BMP2EPD_TEXT) share, so that none
   changes at one end only. Plain decimal macros, so that each language takes them alike. */

/* The data's first byte: 0xB0 and the version. */
#define BMP2EPD_FORMAT_MARK 177
/* The head: the mark, the index's spacing S, the records' offset (3 bytes), the literals' count
   L; then L literals and the index, an entry of BMP2EPD_INDEX_ENTRY_BYTES (a records' offset of
   3 bytes and a key row of 2) for every 2^S rows. */
#define BMP2EPD_HEAD_BYTES 6
#define BMP2EPD_INDEX_ENTRY_BYTES 5
/* Literals: the first BMP2EPD_SHORT_LITERALS of the table take one nibble, the rest two. */
#define BMP2EPD_SHORT_LITERALS 11
#define BMP2EPD_LITERALS 27
/* The tokens' codes: those below BMP2EPD_CODE_LONG_LITERAL are the short literals. */
#define BMP2EPD_CODE_LONG_LITERAL 11
#define BMP2EPD_CODE_RAW_LITERAL 12
#define BMP2EPD_CODE_RUN 13
#define BMP2EPD_CODE_COPY 14
#define BMP2EPD_CODE_KEEP 15
/* A copy may hold copies, which may not: the decoder's stack stays this deep. */
#define BMP2EPD_DEEPEST_COPY 2
/* Numbers are of 16 bits, so that an 8-bit AVR reads them as its int. */
#define BMP2EPD_MOST_ROWS 65535
#define BMP2EPD_MOST_ROW_BYTES 65535
/* The index's offsets into the records are of 24 bits. */
#define BMP2EPD_MOST_RECORD_BYTES 16777215
/* An AVR reads the data with 16-bit offsets. */
#define BMP2EPD_MOST_AVR_BYTES 65535

/* A macro's value as the text of its number, for assembly. */
#define BMP2EPD_TEXT(macro) BMP2EPD_TEXT_OF(macro)
#define BMP2EPD_TEXT_OF(value) #value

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
