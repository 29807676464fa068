/* A Cortex-M3 under qemu-system-arm: semihosting's console, and its exit, which ends qemu. */
#include <stdio.h>
#include <stdlib.h>

#include "output.h"

void put_char(char c) { putchar(c); }

void stop(void) {
  fputs("END\n", stdout);
  fflush(stdout);
  exit(0);
}
