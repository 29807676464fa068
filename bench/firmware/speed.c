/* Cycles that reading a picture costs on an ATmega2560, counted with Timer 1 at the CPU's clock:
 * a row read beside avr-libc's own far flash copy of as many bytes, and a pixel read. Prints
 * "what cycles" lines on UART0, then stops the simulated CPU. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <avr/sleep.h>
#include <string.h>

#include "badge.h"
#include "panel.h"
#include "uart_lines.h"

static unsigned char row[200];
static volatile unsigned char sink;

#define CYCLES(statement)         \
  ({                              \
    const uint16_t start = TCNT1; \
    statement;                    \
    (uint16_t)(TCNT1 - start);    \
  })

/* The cycles that reading an empty statement costs, taken off every count. */
static uint16_t overhead;

static void rows(const char* what, void (*read_row)(unsigned int, unsigned char*),
                 unsigned int height, unsigned int bytes) {
  unsigned long ours = 0, copies = 0;
  unsigned int y;
  for (y = 0; y < height; y += 7) {
    ours += CYCLES(read_row(y, row)) - overhead;
    copies += CYCLES(memcpy_PF(row, pgm_get_far_address(badge_grey_2bpp), bytes)) - overhead;
  }
  put_line(what, ours);
  put_line("memcpy_PF", copies);
}

/* The calls are made directly, as firmware makes them. */
#define PIXELS(what, at, width)                                                 \
  do {                                                                          \
    unsigned long total = 0;                                                    \
    unsigned int x;                                                             \
    for (x = 0; x < (width); ++x) total += CYCLES(sink = at(x, 3)) - overhead;  \
    put_line(what, total);                                                      \
    put_line("pixels", (width));                                                \
  } while (0)

int main(void) {
  UCSR0B = _BV(TXEN0);
  TCCR1B = _BV(CS10); /* Timer 1 counts every clock cycle */
  overhead = CYCLES(sink = 0);
  rows("badge_read_grey_row", badge_read_grey_row, BADGE_HEIGHT_PIXELS, BADGE_WIDTH_GREY_BYTES);
  rows("badge_read_red_row", badge_read_red_row, BADGE_HEIGHT_PIXELS, BADGE_WIDTH_RED_BYTES);
  rows("panel_read_grey_row", panel_read_grey_row, PANEL_HEIGHT_PIXELS, PANEL_WIDTH_GREY_BYTES);
  rows("panel_read_red_row", panel_read_red_row, PANEL_HEIGHT_PIXELS, PANEL_WIDTH_RED_BYTES);
  PIXELS("badge_grey_at", badge_grey_at, BADGE_WIDTH_PIXELS);
  PIXELS("badge_red_at", badge_red_at, BADGE_WIDTH_PIXELS);
  PIXELS("panel_grey_at", panel_grey_at, PANEL_WIDTH_PIXELS);
  PIXELS("panel_red_at", panel_red_at, PANEL_WIDTH_PIXELS);
  put_line("END", 0);
  cli();
  sleep_cpu();
  return 0;
}
