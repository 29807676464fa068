/* Test firmware for an ATmega2560: includes a file written by bmp2epd, reads every byte of both
 * planes back out of flash with pgm_read_byte, and prints the four macros and both arrays on
 * UART0, then stops the simulated CPU. Build with -DPICTURE_SOURCE='"path/picture.c"'. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <avr/sleep.h>

#include PICTURE_SOURCE

static void put_char(char c) {
  while (!(UCSR0A & _BV(UDRE0))) {
  }
  UDR0 = c;
}

static void put_text(const char* text) {
  while (*text) put_char(*text++);
}

static void put_number(unsigned long value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = (char)('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) put_char(digits[--n]);
}

static void put_hex_byte(unsigned char byte) {
  static const char hex[] = "0123456789ABCDEF";
  put_char(hex[byte >> 4]);
  put_char(hex[byte & 15]);
}

/* One line per plane: its name, then every byte as two hex digits separated by blanks. */
static void put_plane(const char* name, const unsigned char* plane, unsigned long size) {
  unsigned long i;
  put_text(name);
  for (i = 0; i < size; ++i) {
    put_char(' ');
    put_hex_byte(pgm_read_byte(plane + i));
  }
  put_char('\n');
}

int main(void) {
  UCSR0B = _BV(TXEN0);
  put_text("HEIGHT_PIXELS ");
  put_number(HEIGHT_PIXELS);
  put_text("\nWIDTH_PIXELS ");
  put_number(WIDTH_PIXELS);
  put_text("\nWIDTH_GREY_BYTES ");
  put_number(WIDTH_GREY_BYTES);
  put_text("\nWIDTH_RED_BYTES ");
  put_number(WIDTH_RED_BYTES);
  put_char('\n');
  put_plane("Grey_2BPP", Grey_2BPP, sizeof Grey_2BPP);
  put_plane("Red_1BPP", Red_1BPP, sizeof Red_1BPP);
  put_text("END\n");
  /* simavr ends the simulation when the CPU sleeps with interrupts off. */
  cli();
  sleep_cpu();
  return 0;
}
