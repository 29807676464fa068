/* The host: standard output. */
#include <stdio.h>

#include "output.h"

void put_char(char c) { putchar(c); }
void stop(void) { fputs("END\n", stdout); }
