/* The decoder of bmp2epd-layout --compress; docs/compressed_format.md describes the data. It
   keeps nothing between calls but the caller's cursor, needs no memory but its stack, and reads
   the data where it lies: in flash on AVR, with far reads where the chip has more than 64 KiB.
   On AVR, where the data holds less than 64 KiB, offsets and numbers are of 16 bits. */
#include "bmp2epd_unpack.h"

/* On an AVR the decoder is written in assembly, in bmp2epd_unpack_avr.h. Chips without the
   instructions that it needs (movw, lpm Rd, Z+) take the C below, and so does a build that
   defines BMP2EPD_UNPACK_IN_C (the tests prove both on the chip). */
#if defined(__AVR__) && defined(__AVR_HAVE_MOVW__) && defined(__AVR_HAVE_LPMX__) && \
    !defined(__AVR_TINY__) && !defined(BMP2EPD_UNPACK_IN_C)
#define BMP2EPD_UNPACK_ASSEMBLY
#include "bmp2epd_unpack_avr.h"
#else

/* The decoder in C, for ARM, the host and the AVRs that the assembly does not serve: one
   function that keeps its place in the data in locals. */

#include <string.h>

#if defined(__AVR__)
#if FLASHEND > 0xFFFF
#define FLASH_BYTE(address) pgm_read_byte_far(address)
#define FLASH_COPY(to, address, size) memcpy_PF((to), (address), (size))
#else
#define FLASH_BYTE(address) pgm_read_byte(address)
#define FLASH_COPY(to, address, size) memcpy_P((to), (const void *)(address), (size))
#endif
#elif defined(BMP2EPD_FLASH_BYTE)
/* A build that counts the decoder's reads, as the tests of what reading costs do. */
#define FLASH_BYTE(address) BMP2EPD_FLASH_BYTE(address)
#define FLASH_COPY(to, address, size) memcpy((to), (address), (size))
#else
#define FLASH_BYTE(address) (*(address))
#define FLASH_COPY(to, address, size) memcpy((to), (address), (size))
#endif

/* The format's numbers, from bmp2epd_unpack.h, under short names. */
#define MARK BMP2EPD_FORMAT_MARK
#define HEAD_BYTES BMP2EPD_HEAD_BYTES
#define LITERALS BMP2EPD_LITERALS
#define INDEX_ENTRY_BYTES BMP2EPD_INDEX_ENTRY_BYTES
#define DEEPEST_COPY BMP2EPD_DEEPEST_COPY
#define LONG_LITERAL BMP2EPD_CODE_LONG_LITERAL
#define RAW_LITERAL BMP2EPD_CODE_RAW_LITERAL
#define RUN BMP2EPD_CODE_RUN
#define COPY BMP2EPD_CODE_COPY
#define KEEP BMP2EPD_CODE_KEEP
/* A keep at a record's start, where 0 stands for rows that repeat the row above. */
#define ROW_START 16

/* The next byte of the data; past its end, a fault and zeros. */
#define NEXT_BYTE() \
  ((unsigned char)(next < size ? FLASH_BYTE(data + next++) : (fault = 1, 0u)))
#define NEXT_NIBBLE(nibble) \
  do {                      \
    if (half) {             \
      half = 0;             \
      nibble = byte & 15u;  \
    } else {                \
      byte = NEXT_BYTE();   \
      half = 1;             \
      nibble = byte >> 4;   \
    }                       \
  } while (0)

/* Where the tokens go on after a copy. */
struct after_copy {
  bmp2epd_offset next;
  unsigned int left;
  unsigned char byte;
  unsigned char half;
};

int bmp2epd_unpack_row(bmp2epd_flash data, bmp2epd_offset size, unsigned int row_bytes,
                       bmp2epd_cursor *cursor, unsigned int y, unsigned char *row) {
  unsigned char head[HEAD_BYTES];
  unsigned char literals[LITERALS];
  struct after_copy copies[DEEPEST_COPY];
  unsigned int numbers[2];
  bmp2epd_offset next = 0, records, at;
  unsigned char byte = 0, half = 0, fault = 0, depth = 0, first = 1;
  unsigned char code, what, value = 0, i, spacing;
  unsigned int left = 0, last, length, rows = 0;
  unsigned char *out = row;

  /* The head: the mark, the index's spacing, where the records start and the literals'
     count; then the literals. */
  if (size < HEAD_BYTES || row_bytes == 0) {
    fault = 1;
    goto done;
  }
  FLASH_COPY(head, data, HEAD_BYTES);
  code = head[HEAD_BYTES - 1];
  if (head[0] != MARK || code > LITERALS || code > size - HEAD_BYTES) {
    fault = 1;
    goto done;
  }
  FLASH_COPY(literals, data + HEAD_BYTES, code);
  records = (bmp2epd_offset)((unsigned long)head[2] << 16 | (unsigned int)head[3] << 8 | head[4]);
  /* Start from the cursor's row where it is close above, else from the later of the cursor's
     and the index's: each needs no row above. */
  spacing = head[1] & 15u;
  if (cursor->key_row > y || y - cursor->key_row >= 1u << spacing) {
    next = (bmp2epd_offset)(HEAD_BYTES + code) +
           INDEX_ENTRY_BYTES * (bmp2epd_offset)(y >> spacing);
    at = NEXT_BYTE();
    at = at << 8 | (bmp2epd_offset)NEXT_BYTE();
    at = at << 8 | (bmp2epd_offset)NEXT_BYTE();
    last = NEXT_BYTE();
    last = last << 8 | (unsigned int)NEXT_BYTE();
    if (cursor->key_row > y || cursor->key_row <= last) {
      cursor->key_place = at;
      cursor->key_row = last;
    }
    if (cursor->key_row > y) fault = 1;
  }
  next = records + cursor->key_place;
  last = cursor->key_row - 1u;

  for (;;) {
    while (left == 0) {
      if (depth != 0) {
        /* A copy is written: on to the tokens after it. */
        --depth;
        next = copies[depth].next;
        left = copies[depth].left;
        byte = copies[depth].byte;
        half = copies[depth].half;
        continue;
      }
      /* A record is read, of rows rows; the next starts a byte. */
      last += rows;
      if (fault || last + 1u > y) goto done;
      at = next - records;
      half = 0;
      out = row;
      left = row_bytes;
      rows = 1;
      NEXT_NIBBLE(code);
      if (code == KEEP) {
        if (first) fault = 1;
        what = ROW_START;
        goto numbers;
      }
      cursor->key_place = at;
      cursor->key_row = last + 1u;
      first = 0;
      goto token;
    }
    NEXT_NIBBLE(code);
  token:
    if (code < LONG_LITERAL) {
      *out++ = literals[code];
      --left;
      /* Literals come many together: two at once where a whole byte holds them. */
      while (left >= 2 && !half && next < size) {
        value = FLASH_BYTE(data + next);
        if (value >= LONG_LITERAL << 4 || (value & 15u) >= LONG_LITERAL) break;
        ++next;
        out[0] = literals[value >> 4];
        out[1] = literals[value & 15u];
        out += 2;
        left -= 2;
      }
      continue;
    }
    what = code;
    if (code == RUN) NEXT_NIBBLE(code);
    if (code <= RAW_LITERAL) {
      /* A literal of two or three nibbles, or a run's byte. */
      if (code < LONG_LITERAL) {
        value = literals[code];
      } else {
        NEXT_NIBBLE(value);
        if (code == LONG_LITERAL) {
          value = literals[LONG_LITERAL + value];
        } else {
          NEXT_NIBBLE(code);
          value = (unsigned char)(value << 4 | code);
        }
      }
      if (what != RUN) {
        *out++ = value;
        --left;
        continue;
      }
    } else if (what == RUN) {
      fault = 1;
      goto done;
    }
  numbers:
    /* Nibbles of three bits each, the highest first; the top bit says that one follows. */
    for (i = 0; i < 2; ++i) {
      numbers[i] = 0;
      do {
        NEXT_NIBBLE(code);
        numbers[i] = (unsigned int)(numbers[i] << 3 | (code & 7u));
      } while (code & 8u);
      if (what != COPY && !(what == ROW_START && numbers[0] == 0)) break;
    }
    if (what == ROW_START) {
      /* Bytes kept from the row above, or whole rows that repeat it. */
      length = numbers[0] - 1u;
      if (numbers[0] == 0) {
        rows = numbers[1] + 1u;
        length = left;
      }
      if (length > left) fault = 1;
    } else {
      length = (what == COPY ? numbers[1] + 2u : numbers[0] + (what == RUN ? 2u : 1u));
      if (length > left) length = left;
    }
    if (fault) goto done;
    if (what == RUN) memset(out, value, length);
    if (what == KEEP && depth != 0) {
      /* A copy cannot know the row above. */
      fault = 1;
      goto done;
    }
    if (what == COPY) {
      /* Decodes again, from earlier in the data, the tokens that gave these bytes before. */
      const unsigned int nibbles = numbers[0] + half;
      const bmp2epd_offset bytes = (nibbles >> 1) + (nibbles & 1u);
      if (depth == DEEPEST_COPY || numbers[0] == 0 || bytes > next - records) {
        fault = 1;
        goto done;
      }
      copies[depth].next = next;
      copies[depth].left = left - length;
      copies[depth].byte = byte;
      copies[depth].half = half;
      ++depth;
      next -= bytes;
      half = 0;
      if (nibbles & 1u) NEXT_NIBBLE(code);
      left = length;
      continue;
    }
    out += length;
    left -= length;
  }

done:
  if (fault) {
    cursor->key_row = 0;
    cursor->key_place = 0;
    memset(row, 0, row_bytes);
    return 1;
  }
  if (last == y) {
    /* Where the next row needs no row above, reading in order starts there. A read past the
       last record finds none and leaves the cursor. */
    at = next - records;
    half = 0;
    NEXT_NIBBLE(code);
    if (code != KEEP && !fault) {
      cursor->key_place = at;
      cursor->key_row = y + 1u;
    }
  }
  return 0;
}

#endif

/* The entries of a unit's readers: the array's description read, then its row. The AVR's
   assembly has its own bmp2epd_read_row_r, in bmp2epd_unpack_avr.h. On AVR the description is
   bytes in flash; elsewhere it is the struct. */
#if !defined(BMP2EPD_UNPACK_ASSEMBLY)
#if defined(__AVR__)
#define ARRAY_WORD(array, at) pgm_read_word((array)->bytes + (at))
#if FLASHEND > 0xFFFF
#define ARRAY_DATA(array) pgm_read_dword((array)->bytes + BMP2EPD_ARRAY_DATA)
#else
#define ARRAY_DATA(array) ARRAY_WORD(array, BMP2EPD_ARRAY_DATA)
#endif
#define ARRAY_SIZE(array) ARRAY_WORD(array, BMP2EPD_ARRAY_SIZE)
#define ARRAY_ROW_BYTES(array) ARRAY_WORD(array, BMP2EPD_ARRAY_ROW_BYTES)
#define ARRAY_HEIGHT(array) ARRAY_WORD(array, BMP2EPD_ARRAY_HEIGHT)
#define ARRAY_PAPER(array) pgm_read_byte((array)->bytes + BMP2EPD_ARRAY_PAPER)
#else
#define ARRAY_DATA(array) ((array)->data)
#define ARRAY_SIZE(array) ((array)->size)
#define ARRAY_ROW_BYTES(array) ((array)->row_bytes)
#define ARRAY_HEIGHT(array) ((array)->height)
#define ARRAY_PAPER(array) ((array)->paper)
#endif
int bmp2epd_read_row_r(bmp2epd_cursor *cursor, unsigned int y, unsigned char *row,
                       const bmp2epd_array *array) {
  const unsigned int row_bytes = ARRAY_ROW_BYTES(array);
  if (y >= ARRAY_HEIGHT(array)) {
    unsigned int i;
    const unsigned char paper = ARRAY_PAPER(array);
    for (i = 0; i < row_bytes; ++i) row[i] = paper;
    return 0;
  }
  return bmp2epd_unpack_row(ARRAY_DATA(array), ARRAY_SIZE(array), row_bytes, cursor, y, row);
}
#endif

int bmp2epd_read_row(unsigned int y, unsigned char *row, const bmp2epd_array *array,
                     bmp2epd_cursor *cursor) {
  return bmp2epd_read_row_r(cursor, y, row, array);
}
