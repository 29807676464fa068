/* What the board gives the program: a character out, and the end. */
#ifndef OUTPUT_H
#define OUTPUT_H

#ifdef __cplusplus
extern "C" {
#endif

void put_char(char c);
void stop(void);

/* A line of a picture's row: its name, the row, and a checksum of the row's grey and red bytes
   read with the row functions, then of the same bytes put together from the pixel functions. */
void put_row(const char* name, unsigned int y, unsigned int sums[4]);
/* The checksum (Fletcher's, 16 bits) of size bytes. */
unsigned int checksum(const unsigned char* bytes, unsigned int size);

/* The pictures that the C++ file reads. */
void show_from_cpp(void);

#ifdef __cplusplus
}
#endif

#endif
