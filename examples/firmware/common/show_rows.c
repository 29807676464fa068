/*
 * Reads a picture row by row into the caller's one buffer and sends each as a line of hex through
 * the board's serial_put.
 */
#include "show_rows.h"

static void put_text(const char *text) {
  while (*text) serial_put(*text++);
}

static void put_number(unsigned int n) {
  char digits[6];
  int count = 0;
  /* Digits come lowest first: 407 is stored as 7, 0, 4 and sent backwards; 0 still gives one
     digit. */
  do {
    digits[count++] = (char)('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (count > 0) serial_put(digits[--count]);
}

void show_rows(const char *array, row_reader read, unsigned int height, unsigned int row_bytes,
               unsigned char *row) {
  static const char hex[] = "0123456789ABCDEF";
  unsigned int y, i;
  for (y = 0; y < height; ++y) {
    read(y, row);
    put_text(array);
    serial_put(' ');
    put_number(y);
    serial_put(' ');
    for (i = 0; i < row_bytes; ++i) {
      serial_put(hex[row[i] >> 4]);
      serial_put(hex[row[i] & 15]);
    }
    serial_put('\n');
  }
}

void show_end(void) {
  /* Sent first, since serial_end may never return. */
  put_text("END\n");
  serial_end();
}
