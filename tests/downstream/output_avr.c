/* An ATmega2560: UART0, and a sleeping CPU with interrupts off, which ends the simulation under
 * simavr. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>

#include "output.h"

void put_char(char c) {
  UCSR0B = _BV(TXEN0);
  while (!(UCSR0A & _BV(UDRE0))) {
  }
  UDR0 = (unsigned char)c;
}

void stop(void) {
  put_char('E');
  put_char('N');
  put_char('D');
  put_char('\n');
  cli();
  sleep_cpu();
}
