/* An AVR's first UART (an Uno's and a Mega's USB serial port) at 115200 baud, and its end: the
   CPU asleep with interrupts off, which also ends simavr. F_CPU is the clock in Hz. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>

#include "show_rows.h"

#define BAUD 115200UL

void serial_start(void) {
  /* Double speed: 16 MHz divides into 115200 baud within 2.1 % this way, 3.5 % without. */
  UCSR0A = _BV(U2X0);
  UBRR0 = (unsigned int)((F_CPU + 4 * BAUD) / (8 * BAUD) - 1);
  UCSR0B = _BV(TXEN0);
}

void serial_put(char c) {
  while (!(UCSR0A & _BV(UDRE0))) {
  }
  UDR0 = (unsigned char)c;
}

void serial_end(void) {
  /* Idle sleep keeps the UART sending the last characters. */
  set_sleep_mode(SLEEP_MODE_IDLE);
  sleep_enable();
  cli();
  sleep_cpu();
}
