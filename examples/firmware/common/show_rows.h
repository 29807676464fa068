/* Prints a picture's rows on a serial port, in hex, so that a firmware can be checked without a
   panel: a line "<array> <row> <bytes>" a row, then "END". */
#ifndef SHOW_ROWS_H
#define SHOW_ROWS_H

#ifdef __cplusplus
extern "C" {
#endif

/* What each board gives: a serial port that is ready, a character out, and the end of the
   program, once every character is out. */
void serial_start(void);
void serial_put(char c);
void serial_end(void);

/* A reader of row y into row, as each picture's header declares them. */
typedef void (*row_reader)(unsigned int y, unsigned char *row);

/* Reads every row of one array through its function and prints it; row holds row_bytes. */
void show_rows(const char *array, row_reader read, unsigned int height, unsigned int row_bytes,
               unsigned char *row);
void show_end(void);

#ifdef __cplusplus
}
#endif

#endif
