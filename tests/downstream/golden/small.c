/* small: 13 x 5 pixels in the planes layout (grey 0 white, 1 mid grey, 3 dark; red 1 where red),
   from "PLANES" by bmp2epd-layout: the arrays and the functions that read them.
   Generated: do not edit. */
#include "small.h"

#include <string.h>

#if defined(__AVR__)
#include <avr/pgmspace.h>
#elif !defined(PROGMEM)
#define PROGMEM
#endif

const unsigned char small_grey_2bpp[20] PROGMEM = {
  0x00,0x5F,0xFC,0x00,
  0x01,0xFF,0x01,0x00,
  0x50,0x0F,0xF0,0xC0,
  0xC4,0xF0,0x70,0x40,
  0x3C,0x05,0x43,0xC0,
};

const unsigned char small_red_1bpp[10] PROGMEM = {
  0x30,0x08,
  0x80,0x60,
  0x04,0x00,
  0x41,0x10,
  0x1C,0x00,
};

#if defined(__AVR__)

#if FLASHEND > 0xFFFF
/* Far addresses: the arrays may lie beyond the first 64 KiB of flash. */
typedef uint_farptr_t small_address;
#define BMP2EPD_SMALL_ADDRESS(array) pgm_get_far_address(array)
#define BMP2EPD_SMALL_READ(address) pgm_read_byte_far(address)
#define BMP2EPD_SMALL_COPY(row, address, size) memcpy_PF((row), (address), (size))
#else
typedef uint16_t small_address;
#define BMP2EPD_SMALL_ADDRESS(array) ((uint16_t)(array))
#define BMP2EPD_SMALL_READ(address) pgm_read_byte(address)
#define BMP2EPD_SMALL_COPY(row, address, size) memcpy_P((row), (const void *)(address), (size))
#endif

static __inline__ __attribute__((always_inline)) small_address
small_grey_byte(unsigned int y, unsigned int i) {
  return BMP2EPD_SMALL_ADDRESS(small_grey_2bpp) + (unsigned int)(y * 4u + i);
}
static __inline__ __attribute__((always_inline)) small_address
small_red_byte(unsigned int y, unsigned int i) {
  return BMP2EPD_SMALL_ADDRESS(small_red_1bpp) + (unsigned int)(y * 2u + i);
}

/* The pixel's bits moved to the top by constant shifts, which an AVR makes in a cycle or
   two. */
unsigned char small_grey_at(unsigned int x, unsigned int y) {
  unsigned char byte;
#if !defined(NDEBUG)
  if (x >= SMALL_WIDTH_PIXELS || y >= SMALL_HEIGHT_PIXELS) return 0;
#endif
  byte = BMP2EPD_SMALL_READ(small_grey_byte(y, x / 4));
  if (x & 2) byte = (unsigned char)(byte << 4);
  if (x & 1) byte = (unsigned char)(byte << 2);
  return byte >> 6;
}

unsigned char small_red_at(unsigned int x, unsigned int y) {
  unsigned char byte;
#if !defined(NDEBUG)
  if (x >= SMALL_WIDTH_PIXELS || y >= SMALL_HEIGHT_PIXELS) return 0;
#endif
  byte = BMP2EPD_SMALL_READ(small_red_byte(y, x / 8));
  if (x & 4) byte = (unsigned char)(byte << 4);
  if (x & 2) byte = (unsigned char)(byte << 2);
  if (x & 1) byte = (unsigned char)(byte << 1);
  return byte >> 7;
}

void small_read_grey_row(unsigned int y, unsigned char *row) {
  if (y >= SMALL_HEIGHT_PIXELS) {
    memset(row, 0x00, SMALL_WIDTH_GREY_BYTES);
    return;
  }
  BMP2EPD_SMALL_COPY(row, small_grey_byte(y, 0), SMALL_WIDTH_GREY_BYTES);
}

void small_read_red_row(unsigned int y, unsigned char *row) {
  if (y >= SMALL_HEIGHT_PIXELS) {
    memset(row, 0x00, SMALL_WIDTH_RED_BYTES);
    return;
  }
  BMP2EPD_SMALL_COPY(row, small_red_byte(y, 0), SMALL_WIDTH_RED_BYTES);
}

#else

unsigned char small_grey_at(unsigned int x, unsigned int y) {
  unsigned char byte;
#if !defined(NDEBUG)
  if (x >= SMALL_WIDTH_PIXELS || y >= SMALL_HEIGHT_PIXELS) return 0;
#endif
  byte = small_grey_2bpp[(unsigned long)y * SMALL_WIDTH_GREY_BYTES + x / 4];
  return (unsigned char)((byte >> (6 - 2 * (x % 4))) & 3);
}

unsigned char small_red_at(unsigned int x, unsigned int y) {
  unsigned char byte;
#if !defined(NDEBUG)
  if (x >= SMALL_WIDTH_PIXELS || y >= SMALL_HEIGHT_PIXELS) return 0;
#endif
  byte = small_red_1bpp[(unsigned long)y * SMALL_WIDTH_RED_BYTES + x / 8];
  return (unsigned char)((byte >> (7 - x % 8)) & 1);
}

void small_read_grey_row(unsigned int y, unsigned char *row) {
  if (y >= SMALL_HEIGHT_PIXELS) {
    memset(row, 0x00, SMALL_WIDTH_GREY_BYTES);
    return;
  }
  memcpy(row, small_grey_2bpp + (unsigned long)y * SMALL_WIDTH_GREY_BYTES, SMALL_WIDTH_GREY_BYTES);
}

void small_read_red_row(unsigned int y, unsigned char *row) {
  if (y >= SMALL_HEIGHT_PIXELS) {
    memset(row, 0x00, SMALL_WIDTH_RED_BYTES);
    return;
  }
  memcpy(row, small_red_1bpp + (unsigned long)y * SMALL_WIDTH_RED_BYTES, SMALL_WIDTH_RED_BYTES);
}

#endif
