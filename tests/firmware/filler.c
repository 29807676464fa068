/* Flash taken before the planes, linked first: 90000 bytes of PROGMEM data put the planes that
 * follow beyond the first 64 KiB of an ATmega2560's flash. */
#include <avr/pgmspace.h>

#define FILLER(n) __attribute__((used)) const unsigned char filler_##n[30000] PROGMEM = {n};
FILLER(1)
FILLER(2)
FILLER(3)
