// Prints the badge's rows in the bwr layout (a black and a red plane, as GxEPD2 draws them), kept
// compressed in flash and read through their functions, on the serial port at 115200 baud. The
// folder holds the picture's unit and header and the decoder of compressed rows, which
// ../../README.md says how to put there; the IDE compiles them with the sketch.
#include <avr/sleep.h>

#include "badge.h"

unsigned char row[BADGE_WIDTH_BYTES];

void show_rows(const char* array, void (*read)(unsigned int, unsigned char*)) {
  for (unsigned int y = 0; y < BADGE_HEIGHT_PIXELS; ++y) {
    read(y, row);
    Serial.print(array);
    Serial.print(' ');
    Serial.print(y);
    Serial.print(' ');
    for (unsigned int i = 0; i < BADGE_WIDTH_BYTES; ++i) {
      if (row[i] < 16) Serial.print('0');
      Serial.print(row[i], HEX);
    }
    Serial.print('\n');
  }
}

void setup() {
  Serial.begin(115200);
  show_rows("badge_black", badge_read_black_row);
  show_rows("badge_red", badge_read_red_row);
  Serial.print("END\n");
  Serial.flush();
  // Nothing more to do: the CPU sleeps (which also ends a run under simavr).
  set_sleep_mode(SLEEP_MODE_IDLE);
  sleep_enable();
  cli();
  sleep_cpu();
}

void loop() {}
