// Prints the badge's rows, read through its functions, on the serial port at 115200 baud.
#include <avr/sleep.h>

#include "badge.h"

unsigned char row[BADGE_WIDTH_GREY_BYTES];

void show_rows(const char* array, void (*read)(unsigned int, unsigned char*),
               unsigned int row_bytes) {
  for (unsigned int y = 0; y < BADGE_HEIGHT_PIXELS; ++y) {
    read(y, row);
    Serial.print(array);
    Serial.print(' ');
    Serial.print(y);
    Serial.print(' ');
    for (unsigned int i = 0; i < row_bytes; ++i) {
      if (row[i] < 16) Serial.print('0');
      Serial.print(row[i], HEX);
    }
    Serial.print('\n');
  }
}

void setup() {
  Serial.begin(115200);
  show_rows("badge_grey", badge_read_grey_row, BADGE_WIDTH_GREY_BYTES);
  show_rows("badge_red", badge_read_red_row, BADGE_WIDTH_RED_BYTES);
  Serial.print("END\n");
  Serial.flush();
  // Nothing more to do: the CPU sleeps (which also ends a run under simavr).
  set_sleep_mode(SLEEP_MODE_IDLE);
  sleep_enable();
  cli();
  sleep_cpu();
}

void loop() {}
