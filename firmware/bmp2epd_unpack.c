/* The decoder of bmp2epd-layout --compress; docs/compressed_format.md describes the data. It
   keeps nothing between calls but the caller's cursor, needs no memory but its stack, and reads
   the data where it lies: in flash on AVR, with far reads where the chip has more than 64 KiB.
   On AVR, where the data holds less than 64 KiB, offsets and numbers are of 16 bits. */
#include "bmp2epd_unpack.h"

/* On an AVR the decoder is written in assembly: in C it took 2030 bytes of code on an
   ATmega2560 and twice the time. It reads the data as the C below does and keeps its promises: no write
   outside the row, no read outside the data, and a row of zeros and 1 for data that it does not
   read. Chips without the instructions that it needs (movw, lpm Rd, Z+) take the C, and so
   does a build that defines BMP2EPD_UNPACK_IN_C (the tests prove both on the chip). */
#if defined(__AVR__) && defined(__AVR_HAVE_MOVW__) && defined(__AVR_HAVE_LPMX__) && \
    !defined(__AVR_TINY__) && !defined(BMP2EPD_UNPACK_IN_C)
#define BMP2EPD_UNPACK_ASSEMBLY

/* The format's numbers as the assembly's text. */
#define N(macro) BMP2EPD_TEXT(macro)
/* The assembly tells the codes apart by their order, and finds an index entry at five times its
   number: a format that changes these needs the assembly changed too. */
#if BMP2EPD_CODE_RAW_LITERAL != BMP2EPD_CODE_LONG_LITERAL + 1 || \
    BMP2EPD_CODE_RUN != BMP2EPD_CODE_RAW_LITERAL + 1 || \
    BMP2EPD_CODE_COPY != BMP2EPD_CODE_RUN + 1 || BMP2EPD_CODE_KEEP != BMP2EPD_CODE_COPY + 1 || \
    BMP2EPD_CODE_KEEP != 15 || BMP2EPD_INDEX_ENTRY_BYTES != 5 || \
    BMP2EPD_SHORT_LITERALS != BMP2EPD_CODE_LONG_LITERAL
#error "the AVR decoder's assembly does not read this format"
#endif

#if FLASHEND > 0xFFFF
/* Far data: RAMPZ (I/O 0x3B) holds the address's top byte, which elpm Z+ carries into. */
#define LOAD "elpm"
#define FAR(text) text
#define NEAR(text)
#else
#define LOAD "lpm"
#define FAR(text)
#define NEAR(text) text
#endif

/* Registers, for the whole call: r2:r3 the literal table (on the stack, entry i at r2:r3 - i),
   r4:r5 the row, r6:r7 row_bytes, r8:r9 the cursor, r10:r11 y, r12:r13 the data's size less
   the records' offset, r14:r15 the row that the current record makes, r16:r17 a number, r18 a
   nibble, r19 a byte made, r20 the byte whose low nibble is next when T is set, r21 the copies'
   depth (0x80 before the first record), r22:r23 the bytes left to make, r24:r25 the data's
   bytes left to read, X the table's entry, Y where the next byte goes, Z (and RAMPZ) the next
   byte of the data. */
/* A naked function, whose body is the assembly alone: the compiler, and with -flto its linker
   plugin, know the function as any other, so that it links from a static library too. */
/* The assembly takes the arguments from the registers that they come in: C does not name them. */
#define IN_REGISTER __attribute__((unused))
__attribute__((naked, noinline, used)) int bmp2epd_unpack_row(
    bmp2epd_flash data IN_REGISTER, bmp2epd_offset size IN_REGISTER,
    unsigned int row_bytes IN_REGISTER, bmp2epd_cursor *cursor IN_REGISTER,
    unsigned int y IN_REGISTER, unsigned char *row IN_REGISTER) {
  __asm__ volatile(
    /* The first instruction, which bmp2epd_read_row_r jumps past with T set: T tells its
       arguments (and the array's description at Z) from this function's own. */
    "  clt\n"
    "  push r2\n  push r3\n  push r4\n  push r5\n  push r6\n  push r7\n  push r8\n  push r9\n"
    "  push r10\n  push r11\n  push r12\n  push r13\n  push r14\n  push r15\n  push r16\n"
    "  push r17\n  push r28\n  push r29\n"
    "  brtc 1f\n  rjmp .Lu_described\n1:\n"
    FAR("  movw r4, r12\n  movw r6, r18\n  movw r8, r16\n  movw r10, r14\n  movw r16, r20\n")
    FAR("  movw r30, r22\n  mov r15, r24\n  out 0x3b, r24\n")
    NEAR("  movw r4, r14\n  movw r6, r20\n  movw r8, r18\n  movw r10, r16\n  movw r16, r22\n")
    NEAR("  movw r30, r24\n")
    /* The data's start (r12:r13, and r15 far) and its size (r16:r17) while the head is read. The
       literal table goes on the stack from r2:r3 down. */
    ".Lu_begin:\n"
    "  movw r12, r30\n"
    "  in r2, 0x3d\n  in r3, 0x3e\n"
    "  cp r6, r1\n  cpc r7, r1\n  breq .Lu_fault_h\n"
    "  movw r24, r16\n  sbiw r24, " N(BMP2EPD_HEAD_BYTES) "\n  brcs .Lu_fault_h\n"
    /* The head: the mark, the spacing (r19), the records' offset (Y), the literals' count. */
    "  " LOAD " r18, Z+\n  cpi r18, " N(BMP2EPD_FORMAT_MARK) "\n  brne .Lu_fault_h\n"
    "  " LOAD " r19, Z+\n  " LOAD " r18, Z+\n  " LOAD " r29, Z+\n  " LOAD " r28, Z+\n"
    "  " LOAD " r23, Z+\n  cpi r23, " N(BMP2EPD_LITERALS) " + 1\n  brsh .Lu_fault_h\n"
    "  sub r24, r23\n  sbc r25, r1\n  brcs .Lu_fault_h\n"
    "  lsr r23\n  brcc 1f\n  " LOAD " r0, Z+\n  push r0\n"
    "1:rjmp 2f\n"
    ".Lu_fault_h:\n"
    "  rjmp .Lu_fault\n"
    "1:" LOAD " r0, Z+\n  push r0\n  " LOAD " r0, Z+\n  push r0\n"
    "2:subi r23, 1\n  brcc 1b\n"
    /* The cursor's key row (r22:r23, its place r20:r21) where it is close above y, else the index's
       entry for y: its key row (r18:r19, its place X), or the cursor's where that is later and not
       past y. */
    "  movw r26, r8\n  ld r20, X+\n  ld r21, X+\n  ld r22, X+\n  ld r23, X\n"
    "  movw r26, r10\n  sub r26, r22\n  sbc r27, r23\n  brcs 3f\n"
    "  mov r18, r19\n  rjmp 2f\n"
    "1:lsr r27\n  ror r26\n"
    "2:dec r18\n  brpl 1b\n"
    "  sbiw r26, 0\n  breq .Lu_start\n"
    "3:movw r26, r10\n  mov r18, r19\n  rjmp 2f\n"
    "1:lsr r27\n  ror r26\n"
    "2:dec r18\n  brpl 1b\n"
    "  movw r18, r26\n  lsl r26\n  rol r27\n  lsl r26\n  rol r27\n  add r26, r18\n  adc r27, r19\n"
    "  movw r0, r16\n  sub r0, r24\n  sbc r1, r25\n  add r26, r0\n  adc r27, r1\n  clr r1\n"
    "  rcall .Lu_seek\n  sbiw r24, " N(BMP2EPD_INDEX_ENTRY_BYTES) "\n  brcs .Lu_fault_0\n"
    "  " LOAD " r0, Z+\n  " LOAD " r27, Z+\n  " LOAD " r26, Z+\n  " LOAD " r19, Z+\n  " LOAD " r18, Z+\n"
    "  cp r10, r22\n  cpc r11, r23\n  brlo 1f\n  cp r18, r22\n  cpc r19, r23\n  brlo 2f\n"
    "1:movw r20, r26\n  movw r22, r18\n"
    "2:cp r10, r22\n  cpc r11, r23\n  brlo .Lu_fault_0\n"
    ".Lu_start:\n"
    "  movw r26, r28\n  add r26, r20\n  adc r27, r21\n  rcall .Lu_seek\n"
    "  movw r12, r16\n  sub r12, r28\n  sbc r13, r29\n  brcs .Lu_fault_0\n"
    "  subi r22, 1\n  sbci r23, 0\n  movw r14, r22\n  ldi r21, 0x80\n  rjmp .Lu_record\n"
    /* Z and the bytes left to read for offset X of the data. */
    ".Lu_seek:\n"
    "  movw r24, r16\n  sub r24, r26\n  sbc r25, r27\n  brcs .Lu_fault_0\n"
    "  movw r30, r12\n  add r30, r26\n  adc r31, r27\n"
    FAR("  mov r0, r15\n  adc r0, r1\n  out 0x3b, r0\n")
    "  ret\n"
    ".Lu_fault_0:\n"
    "  rjmp .Lu_fault\n"
    /* Where the next row needs no row above, reading in order starts there. */
    ".Lu_done:\n"
    "  movw r16, r14\n  subi r16, 1\n  sbci r17, 0\n  cp r16, r10\n  cpc r17, r11\n  brne .Lu_ok\n"
    "  sbiw r24, 0\n  breq .Lu_ok\n  " LOAD " r18, Z\n  cpi r18, " N(BMP2EPD_CODE_KEEP) " * 16\n  brsh .Lu_ok\n"
    "  movw r16, r12\n  sub r16, r24\n  sbc r17, r25\n  rcall .Lu_mark\n"
    ".Lu_ok:\n"
    "  clr r24\n  rjmp .Lu_exit\n"
    /* The row is made, or a copy is. */
    ".Lu_top:\n"
    "  tst r21\n  breq .Lu_record\n"
    "  dec r21\n  pop r20\n  bst r20, 4\n  pop r23\n  pop r22\n  pop r25\n  pop r24\n"
    FAR("  pop r0\n  out 0x3b, r0\n")
    "  pop r31\n  pop r30\n  rjmp .Lu_after\n"
    ".Lu_record:\n"
    "  sec\n  adc r14, r1\n  adc r15, r1\n"
    "  cp r10, r14\n  cpc r11, r15\n  brlo .Lu_done\n"
    "  clt\n  movw r28, r4\n  movw r22, r6\n"
    "  movw r16, r12\n  sub r16, r24\n  sbc r17, r25\n"
    "  rcall .Lu_nibble\n  cpi r18, " N(BMP2EPD_CODE_KEEP) "\n  breq .Lu_row_start\n"
    /* A key row: reading in order can start here. */
    "  rcall .Lu_mark\n  clr r21\n  rjmp .Lu_token\n"
    /* A record made from the row above: K - 1 bytes kept, or rows that repeat it. It cannot be the
       first. */
    ".Lu_row_start:\n"
    "  tst r21\n  brne .Lu_fault_0\n"
    "  rcall .Lu_number\n  cp r16, r1\n  cpc r17, r1\n  breq 1f\n"
    "  subi r16, 1\n  sbci r17, 0\n  rcall .Lu_clamp\n  rjmp .Lu_skip\n"
    "1:rcall .Lu_number\n  add r14, r16\n  adc r15, r17\n  movw r16, r22\n  rjmp .Lu_skip\n"
    ".Lu_after:\n"
    "  cp r22, r1\n  cpc r23, r1\n  breq .Lu_top\n"
    ".Lu_loop:\n"
    "  rcall .Lu_nibble\n"
    ".Lu_token:\n"
    "  cpi r18, " N(BMP2EPD_CODE_LONG_LITERAL) "\n  brsh .Lu_other\n"
    /* Literals of one nibble, the most common tokens, with their nibbles read here. */
    ".Lu_literal:\n"
    "  movw r26, r2\n  sub r26, r18\n  sbc r27, r1\n  ld r0, X\n  st Y+, r0\n"
    "  subi r22, 1\n  sbci r23, 0\n  breq .Lu_top\n"
    "  brts 1f\n"
    "  sbiw r24, 1\n  brcs .Lu_fault_1\n"
    "  " LOAD " r20, Z+\n  mov r18, r20\n  swap r18\n  andi r18, 15\n  set\n"
    "  cpi r18, " N(BMP2EPD_CODE_LONG_LITERAL) "\n  brlo .Lu_literal\n  rjmp .Lu_other\n"
    "1:mov r18, r20\n  andi r18, 15\n  clt\n  cpi r18, " N(BMP2EPD_CODE_LONG_LITERAL) "\n  brlo .Lu_literal\n"
    ".Lu_other:\n"
    "  brne 1f\n  brts 2f\n  sbiw r24, 1\n  brcs .Lu_fault_1\n"
    "  " LOAD " r20, Z+\n  mov r18, r20\n  swap r18\n  andi r18, 15\n  set\n  subi r18, -" N(BMP2EPD_SHORT_LITERALS) "\n  rjmp .Lu_literal\n"
    "2:mov r18, r20\n  andi r18, 15\n  clt\n  subi r18, -" N(BMP2EPD_SHORT_LITERALS) "\n  rjmp .Lu_literal\n"
    "1:cpi r18, " N(BMP2EPD_CODE_RUN) "\n  breq .Lu_run\n  brsh .Lu_copy_or_keep\n"
    "  rcall .Lu_value\n  ldi r16, 1\n  clr r17\n  rjmp .Lu_fill\n"
    ".Lu_run:\n"
    "  rcall .Lu_nibble\n  rcall .Lu_value\n"
    "  rcall .Lu_number\n  subi r16, 0xFE\n  sbci r17, 0xFF\n  rcall .Lu_clamp\n"
    "  breq .Lu_after\n"
    ".Lu_fill:\n"
    "  sub r22, r16\n  sbc r23, r17\n"
    "1:st Y+, r19\n  subi r16, 1\n  sbci r17, 0\n  brne 1b\n  rjmp .Lu_after\n"
    ".Lu_fault_1:\n"
    "  rjmp .Lu_fault\n"
    ".Lu_copy_or_keep:\n"
    "  cpi r18, " N(BMP2EPD_CODE_KEEP) "\n  brne .Lu_copy\n"
    "  tst r21\n  brne .Lu_fault_1\n"
    "  rcall .Lu_number\n  subi r16, 0xFF\n  sbci r17, 0xFF\n  rcall .Lu_clamp\n"
    ".Lu_skip:\n"
    "  add r28, r16\n  adc r29, r17\n  sub r22, r16\n  sbc r23, r17\n  rjmp .Lu_after\n"
    /* A copy: where the tokens go on after it is pushed, and they are read from B nibbles back (X)
       until they have made N + 2 bytes. It may not go back before the records. */
    ".Lu_copy:\n"
    "  rcall .Lu_number\n  movw r26, r16\n  rcall .Lu_number\n"
    "  subi r16, 0xFE\n  sbci r17, 0xFF\n  rcall .Lu_clamp\n"
    "  cpi r21, " N(BMP2EPD_DEEPEST_COPY) "\n  brsh .Lu_fault_1\n"
    "  brtc 1f\n  adiw r26, 1\n"
    "1:movw r18, r26\n  lsr r19\n  ror r18\n  adc r18, r1\n  adc r19, r1\n"
    "  movw r0, r24\n  add r0, r18\n  adc r1, r19\n  brcs 2f\n  cp r12, r0\n  cpc r13, r1\n"
    "2:clr r1\n  brcs .Lu_fault_1\n"
    "  push r30\n  push r31\n"
    FAR("  in r0, 0x3b\n  push r0\n")
    "  push r24\n  push r25\n  sub r22, r16\n  sbc r23, r17\n  push r22\n  push r23\n"
    "  andi r20, 15\n  bld r20, 4\n  push r20\n  inc r21\n"
    "  movw r22, r16\n  sub r30, r18\n  sbc r31, r19\n"
    FAR("  in r0, 0x3b\n  sbc r0, r1\n  out 0x3b, r0\n")
    "  add r24, r18\n  adc r25, r19\n  clt\n  sbrc r26, 0\n  rcall .Lu_nibble\n"
    "  rjmp .Lu_after\n"
    ".Lu_fault_2:\n"
    "  rjmp .Lu_fault\n"
    /* r18: the next nibble. */
    ".Lu_nibble:\n"
    "  brts 1f\n  sbiw r24, 1\n  brcs .Lu_fault_2\n"
    "  " LOAD " r20, Z+\n  mov r18, r20\n  swap r18\n  andi r18, 15\n  set\n  ret\n"
    "1:mov r18, r20\n  andi r18, 15\n  clt\n  ret\n"
    /* r16:r17: a number, three bits a nibble, its nibbles read here as they are many. */
    ".Lu_number:\n"
    "  clr r16\n  clr r17\n"
    "1:brts 2f\n  sbiw r24, 1\n  brcs .Lu_fault_2\n"
    "  " LOAD " r20, Z+\n  mov r18, r20\n  swap r18\n  set\n  rjmp 3f\n"
    "2:mov r18, r20\n  clt\n"
    "3:lsl r16\n  rol r17\n  lsl r16\n  rol r17\n  lsl r16\n  rol r17\n"
    "  mov r0, r18\n  andi r18, 7\n  or r16, r18\n  sbrc r0, 3\n  rjmp 1b\n  ret\n"
    /* r19: the byte of literal code r18 (0 to 12) and the nibbles after it. */
    ".Lu_value:\n"
    "  cpi r18, " N(BMP2EPD_CODE_LONG_LITERAL) "\n  brlo 2f\n  breq 1f\n"
    "  rcall .Lu_nibble\n  mov r19, r18\n  swap r19\n  rcall .Lu_nibble\n  or r19, r18\n  ret\n"
    "1:rcall .Lu_nibble\n  subi r18, -" N(BMP2EPD_SHORT_LITERALS) "\n"
    "2:movw r26, r2\n  sub r26, r18\n  sbc r27, r1\n  ld r19, X\n  ret\n"
    /* r16:r17 no more than the bytes left to make; the Z flag set where that is none. */
    ".Lu_clamp:\n"
    "  cp r22, r16\n  cpc r23, r17\n  brsh 1f\n  movw r16, r22\n"
    "1:cp r16, r1\n  cpc r17, r1\n  ret\n"
    /* The cursor: place r16:r17, key row r14:r15. */
    ".Lu_mark:\n"
    "  movw r26, r8\n  st X+, r16\n  st X+, r17\n  st X+, r14\n  st X, r15\n  ret\n"
    /* From bmp2epd_read_row_r: the cursor (r24:r25), y (r22:r23) and the row (r20:r21) where
       they go; the data's address, its size and row_bytes from the array's description in low
       flash (Z); a row below the picture is paper. */
    ".Lu_described:\n"
    "  movw r8, r24\n  movw r10, r22\n  movw r4, r20\n"
    "  lpm r12, Z+\n  lpm r13, Z+\n  lpm r15, Z+\n  adiw r30, 1\n"
    "  lpm r16, Z+\n  lpm r17, Z+\n  lpm r6, Z+\n  lpm r7, Z+\n  lpm r18, Z+\n  lpm r19, Z+\n"
    "  cp r10, r18\n  cpc r11, r19\n  brsh 1f\n"
    "  movw r30, r12\n"
    FAR("  out 0x3b, r15\n")
    "  rjmp .Lu_begin\n"
    "1:lpm r18, Z\n  in r2, 0x3d\n  in r3, 0x3e\n  movw r26, r4\n  movw r24, r6\n  rjmp 2f\n"
    "1:st X+, r18\n"
    "2:sbiw r24, 1\n  brcc 1b\n"
    "  clr r24\n  rjmp .Lu_exit\n"
    /* Data that this decoder does not read: the cursor at the start, a row of zeros, 1. */
    ".Lu_fault:\n"
    "  clr r1\n  clr r16\n  clr r17\n  movw r14, r16\n  rcall .Lu_mark\n"
    "  movw r26, r4\n  movw r24, r6\n  rjmp 2f\n"
    "1:st X+, r1\n"
    "2:sbiw r24, 1\n  brcc 1b\n"
    "  ldi r24, 1\n"
    ".Lu_exit:\n"
    "  clr r25\n"
    FAR("  out 0x3b, r1\n")
    "  in r0, 0x3f\n  cli\n  out 0x3e, r3\n  out 0x3f, r0\n  out 0x3d, r2\n"
    "  pop r29\n  pop r28\n  pop r17\n  pop r16\n  pop r15\n  pop r14\n  pop r13\n  pop r12\n"
    "  pop r11\n  pop r10\n  pop r9\n  pop r8\n  pop r7\n  pop r6\n  pop r5\n  pop r4\n"
    "  pop r3\n  pop r2\n  ret\n");
}

#if defined(__AVR_HAVE_JMP_CALL__)
#define JUMP "jmp"
#else
#define JUMP "rjmp"
#endif
/* The array's description to Z and T set, then into bmp2epd_unpack_row past its first
   instruction, which clears T. */
__attribute__((naked, noinline, used)) int bmp2epd_read_row_r(
    bmp2epd_cursor *cursor IN_REGISTER, unsigned int y IN_REGISTER,
    unsigned char *row IN_REGISTER, const bmp2epd_array *array IN_REGISTER) {
  __asm__ volatile("  movw r30, r18\n  set\n  " JUMP " bmp2epd_unpack_row + 2\n");
}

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
   assembly has its own bmp2epd_read_row_r, above. */
#if !defined(BMP2EPD_UNPACK_ASSEMBLY) && defined(__AVR__)
#define ARRAY_WORD(array, at) pgm_read_word((array)->bytes + (at))
int bmp2epd_read_row_r(bmp2epd_cursor *cursor, unsigned int y, unsigned char *row,
                       const bmp2epd_array *array) {
  const unsigned int row_bytes = ARRAY_WORD(array, BMP2EPD_ARRAY_ROW_BYTES);
  if (y >= ARRAY_WORD(array, BMP2EPD_ARRAY_HEIGHT)) {
    unsigned int i;
    const unsigned char paper = pgm_read_byte(array->bytes + BMP2EPD_ARRAY_PAPER);
    for (i = 0; i < row_bytes; ++i) row[i] = paper;
    return 0;
  }
#if FLASHEND > 0xFFFF
  return bmp2epd_unpack_row(pgm_read_dword(array->bytes + BMP2EPD_ARRAY_DATA),
                            ARRAY_WORD(array, BMP2EPD_ARRAY_SIZE), row_bytes, cursor, y, row);
#else
  return bmp2epd_unpack_row(ARRAY_WORD(array, BMP2EPD_ARRAY_DATA),
                            ARRAY_WORD(array, BMP2EPD_ARRAY_SIZE), row_bytes, cursor, y, row);
#endif
}
#elif !defined(BMP2EPD_UNPACK_ASSEMBLY)
int bmp2epd_read_row_r(bmp2epd_cursor *cursor, unsigned int y, unsigned char *row,
                       const bmp2epd_array *array) {
  if (y >= array->height) {
    unsigned int i;
    for (i = 0; i < array->row_bytes; ++i) row[i] = array->paper;
    return 0;
  }
  return bmp2epd_unpack_row(array->data, array->size, array->row_bytes, cursor, y, row);
}
#endif

int bmp2epd_read_row(unsigned int y, unsigned char *row, const bmp2epd_array *array,
                     bmp2epd_cursor *cursor) {
  return bmp2epd_read_row_r(cursor, y, row, array);
}
