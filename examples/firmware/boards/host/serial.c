/* The host: standard output stands for the serial port. */
#include <stdio.h>

#include "show_rows.h"

void serial_start(void) {}

void serial_put(char c) { putchar(c); }

void serial_end(void) { fflush(stdout); }
