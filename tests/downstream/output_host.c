/* The host: standard output, and planes in ordinary memory. */
#include <stdio.h>

#include "output.h"

void put_char(char c) { putchar(c); }
unsigned char plane_byte(const unsigned char* at) { return *at; }
void stop(void) { fputs("END\n", stdout); }
