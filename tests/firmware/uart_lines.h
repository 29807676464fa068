/* Lines of "what number" that firmware under simavr prints on UART0, where the tests and the
 * benchmarks read them. Inline, so that firmware that prints only characters is not warned
 * of the other function. */
#ifndef BMP2EPD_UART_LINES_H
#define BMP2EPD_UART_LINES_H

#include <avr/io.h>

static inline void put_char(char c) {
  while (!(UCSR0A & _BV(UDRE0))) {
  }
  UDR0 = (unsigned char)c;
}

static inline void put_line(const char* what, unsigned long value) {
  char digits[12];
  int n = 0;
  while (*what) put_char(*what++);
  put_char(' ');
  do {
    digits[n++] = (char)('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) put_char(digits[--n]);
  put_char('\n');
}

#endif
