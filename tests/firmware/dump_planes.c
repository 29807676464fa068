/* Test firmware for an ATmega2560: reads every byte of both planes of a file written by bmp2epd
 * back out of flash and prints the four macros and both arrays on UART0, then stops the
 * simulated CPU. It is included after the code of docs/firmware.md for reading the file, which
 * includes the file and gives PLANE_BYTE(plane, i). */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>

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
  put_char(' ');
  put_char(hex[byte >> 4]);
  put_char(hex[byte & 15]);
}

int main(void) {
  unsigned long i;
  UCSR0B = _BV(TXEN0);
  put_text("HEIGHT_PIXELS ");
  put_number(HEIGHT_PIXELS);
  put_text("\nWIDTH_PIXELS ");
  put_number(WIDTH_PIXELS);
  put_text("\nWIDTH_GREY_BYTES ");
  put_number(WIDTH_GREY_BYTES);
  put_text("\nWIDTH_RED_BYTES ");
  put_number(WIDTH_RED_BYTES);
  /* One line per plane: its name, then every byte as two hex digits after a blank. */
  put_text("\nGrey_2BPP");
  for (i = 0; i < sizeof Grey_2BPP; ++i) put_hex_byte(PLANE_BYTE(Grey_2BPP, i));
  put_text("\nRed_1BPP");
  for (i = 0; i < sizeof Red_1BPP; ++i) put_hex_byte(PLANE_BYTE(Red_1BPP, i));
  put_text("\nEND\n");
  /* simavr ends the simulation when the CPU sleeps with interrupts off. */
  cli();
  sleep_cpu();
  return 0;
}
