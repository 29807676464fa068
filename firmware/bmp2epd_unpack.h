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

/* A compressed array as its unit describes it, so that each of a picture's readers is one
   call: where its data lies, its size, its rows' bytes and count, and the byte of a row of
   paper, which a row below the picture reads as. On AVR the unit's assembly writes it in the
   first 64 KiB of flash, BMP2EPD_ARRAY_BYTES little-endian bytes at the offsets below; elsewhere
   it is the struct. */
#define BMP2EPD_ARRAY_DATA 0      /* 4: the data's address in flash */
#define BMP2EPD_ARRAY_SIZE 4      /* 2: the data's bytes */
#define BMP2EPD_ARRAY_ROW_BYTES 6 /* 2 */
#define BMP2EPD_ARRAY_HEIGHT 8    /* 2: the picture's rows */
#define BMP2EPD_ARRAY_PAPER 10    /* 1 */
#define BMP2EPD_ARRAY_BYTES 12
#if defined(__AVR__)
typedef struct bmp2epd_array {
  unsigned char bytes[BMP2EPD_ARRAY_BYTES];
} bmp2epd_array;
#else
typedef struct bmp2epd_array {
  const unsigned char *data;
  unsigned long size;
  unsigned int row_bytes;
  unsigned int height;
  unsigned char paper;
} bmp2epd_array;
#endif

/* Row y of an array that a unit describes, into row, through the caller's cursor; a row below
   the picture is paper. Returns as bmp2epd_unpack_row does. A unit's readers call these, their
   arguments in the order that leaves the caller's where they came. */
int bmp2epd_read_row_r(bmp2epd_cursor *cursor, unsigned int y, unsigned char *row,
                       const bmp2epd_array *array);
int bmp2epd_read_row(unsigned int y, unsigned char *row, const bmp2epd_array *array,
                     bmp2epd_cursor *cursor);

#ifdef __cplusplus
}
#endif

#endif
