/* What the board gives the program: a character out, a byte of a plane, and the end. */
#ifndef OUTPUT_H
#define OUTPUT_H

#ifdef __cplusplus
extern "C" {
#endif

void put_char(char c);
/* A byte of a plane: from flash on AVR. */
unsigned char plane_byte(const unsigned char* at);
void stop(void);

/* One line: the name, then every byte of the plane as two hex digits after a blank. */
void put_plane(const char* name, const unsigned char* plane, unsigned long size);
/* The smaller picture's planes, printed from C++. */
void show_small(void);

#ifdef __cplusplus
}
#endif

#endif
