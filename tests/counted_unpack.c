/* The decoder once more under other names, each byte of the data that it reads counted, for
   the tests of what reading a row costs. */
unsigned long bmp2epd_counted_reads;

static unsigned char counted_byte(const unsigned char *address) {
  ++bmp2epd_counted_reads;
  return *address;
}

#define BMP2EPD_FLASH_BYTE(address) counted_byte(address)
#define bmp2epd_unpack_row bmp2epd_counted_unpack_row
#define bmp2epd_read_row bmp2epd_counted_read_row
#define bmp2epd_read_row_r bmp2epd_counted_read_row_r
#include "bmp2epd_unpack.c"
