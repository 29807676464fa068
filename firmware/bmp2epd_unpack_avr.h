/* The decoder of bmp2epd-layout --compress in AVR assembly, which bmp2epd_unpack.c includes
   where the chip has the instructions that it needs; it is not compiled on its own. In C the
   decoder took 2030 bytes of code on an ATmega2560 and twice the time. It reads the data as the
   C decoder does, step by step as compressed_format.md describes it, and keeps its promises: no
   write outside the row, no read outside the data, and a row of zeros and 1 for data that it
   does not read. */
#ifndef BMP2EPD_UNPACK_AVR_H
#define BMP2EPD_UNPACK_AVR_H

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
#define IO_RAMPZ "0x3b"
#define IO_SREG "0x3f"
#define IO_SPL "0x3d"
#define IO_SPH "0x3e"

/* The registers. A pair of registers is named by its low one; its high one is _HI. These hold
   the same all through the call: */
#define TMP "r0"
#define ZERO "r1" /* zero, as the compiler's code expects it */
/* the literal table, on the stack: entry i at TABLE - i */
#define TABLE "r2"
#define TABLE_HI "r3"
#define ROW "r4" /* where the row goes */
#define ROW_HI "r5"
#define ROW_BYTES "r6"
#define ROW_BYTES_HI "r7"
#define CURSOR "r8"
#define CURSOR_HI "r9"
#define WANTED "r10" /* y, the row asked for */
#define WANTED_HI "r11"
/* These from the first record on; before it, while the head and the index are read, some of
   them hold what the names further down say: */
#define RECORDS_BYTES "r12" /* the data's bytes from the records on */
#define RECORDS_BYTES_HI "r13"
#define RECORD_ROW "r14" /* the row that the current record makes */
#define RECORD_ROW_HI "r15"
#define NUMBER "r16" /* a number read, or a count */
#define NUMBER_HI "r17"
#define NIBBLE "r18" /* the nibble read */
#define MADE "r19"   /* the byte that a literal or a run makes */
/* the byte whose low nibble is read next where T is set; T clear, the next nibble is the high
   one of the next byte of the data */
#define NIBBLES "r20"
#define DEPTH "r21" /* the copies' depth; 0x80 before the first record */
#define LEFT "r22"  /* the bytes of the row, or of the copy, left to make */
#define LEFT_HI "r23"
#define DATA_LEFT "r24" /* the data's bytes left to read at Z */
#define DATA_LEFT_HI "r25"
/* The pointer pairs X, Y and Z, for movw and sums; loads and stores name them X, Y and Z. */
#define X_LO "r26"
#define X_HI "r27"
#define Y_LO "r28" /* in the records: where the next byte of the row goes */
#define Y_HI "r29"
#define Z_LO "r30" /* and RAMPZ, far: the next byte of the data */
#define Z_HI "r31"
/* These while the head and the index are read, before the first record: */
#define DATA "r12" /* the data's address; its top byte, far, DATA_TOP */
#define DATA_HI "r13"
#define DATA_TOP "r15"
#define SIZE "r16" /* the data's size */
#define SIZE_HI "r17"
#define SPACING "r19"   /* S: an index entry every 2^S rows */
#define LITERALS "r23"  /* the literal table's count, then what is left to push */
#define KEY_PLACE "r20" /* where the record of KEY_ROW starts, from the records' start */
#define KEY_PLACE_HI "r21"
#define KEY_ROW "r22" /* the row that reading starts from: the cursor's, then the index's */
#define KEY_ROW_HI "r23"
#define ENTRY_ROW "r18" /* the index entry's row */
#define ENTRY_ROW_HI "r19"
#define SHIFTS "r18" /* a count of shifts by one */
/* Y holds the records' offset, and X an offset into the data to go to (.Lu_seek). */

/* The arguments, where the compiler passes them: bmp2epd_unpack_row's, with its data of 24 bits
   far and 16 near, and bmp2epd_read_row_r's, with its array's description in Z. */
#define ARG_FAR_ROW "r12"
#define ARG_FAR_Y "r14"
#define ARG_FAR_CURSOR "r16"
#define ARG_FAR_ROW_BYTES "r18"
#define ARG_FAR_SIZE "r20"
#define ARG_FAR_DATA "r22" /* and r24, its top byte */
#define ARG_FAR_DATA_TOP "r24"
#define ARG_NEAR_ROW "r14"
#define ARG_NEAR_Y "r16"
#define ARG_NEAR_CURSOR "r18"
#define ARG_NEAR_ROW_BYTES "r20"
#define ARG_NEAR_SIZE "r22"
#define ARG_NEAR_DATA "r24"
#define ARG_READ_CURSOR "r24"
#define ARG_READ_Y "r22"
#define ARG_READ_ROW "r20"
#define ARG_READ_ARRAY "r18"
#define HEIGHT "r18" /* the picture's rows, from the array's description */
#define HEIGHT_HI "r19"
#define PAPER "r18" /* the byte of a row below the picture */
#define RESULT "r24" /* what the call returns */
#define RESULT_HI "r25"

/* The next nibble into NIBBLE, as .Lu_nibble reads it, written out where the tokens are read
   most, so that no call is made there: the high one of the next byte of the data (T clear; at
   the data's end, on to fault), or the low one of NIBBLES (T set). */
#define HIGH_NIBBLE(fault)                                                                   \
  "  sbiw " DATA_LEFT ", 1\n  brcs " fault "\n  " LOAD " " NIBBLES ", Z+\n  mov " NIBBLE ", " \
  NIBBLES "\n  swap " NIBBLE "\n  andi " NIBBLE ", 15\n  set\n"
#define LOW_NIBBLE "mov " NIBBLE ", " NIBBLES "\n  andi " NIBBLE ", 15\n  clt\n"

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
    /* The registers that the compiler expects kept. */
    "  push r2\n  push r3\n  push r4\n  push r5\n  push r6\n  push r7\n  push r8\n  push r9\n"
    "  push r10\n  push r11\n  push r12\n  push r13\n  push r14\n  push r15\n  push r16\n"
    "  push r17\n  push r28\n  push r29\n"
    "  brtc 1f\n  rjmp .Lu_described\n1:\n"
    /* The arguments where the call keeps them. */
    FAR("  movw " ROW ", " ARG_FAR_ROW "\n  movw " ROW_BYTES ", " ARG_FAR_ROW_BYTES "\n")
    FAR("  movw " CURSOR ", " ARG_FAR_CURSOR "\n  movw " WANTED ", " ARG_FAR_Y "\n")
    FAR("  movw " SIZE ", " ARG_FAR_SIZE "\n  movw " Z_LO ", " ARG_FAR_DATA "\n")
    FAR("  mov " DATA_TOP ", " ARG_FAR_DATA_TOP "\n  out " IO_RAMPZ ", " ARG_FAR_DATA_TOP "\n")
    NEAR("  movw " ROW ", " ARG_NEAR_ROW "\n  movw " ROW_BYTES ", " ARG_NEAR_ROW_BYTES "\n")
    NEAR("  movw " CURSOR ", " ARG_NEAR_CURSOR "\n  movw " WANTED ", " ARG_NEAR_Y "\n")
    NEAR("  movw " SIZE ", " ARG_NEAR_SIZE "\n  movw " Z_LO ", " ARG_NEAR_DATA "\n")
    /* The data at Z, its size in SIZE. The literal table goes on the stack from TABLE down. */
    ".Lu_begin:\n"
    "  movw " DATA ", " Z_LO "\n"
    "  in " TABLE ", " IO_SPL "\n  in " TABLE_HI ", " IO_SPH "\n"
    /* No row to make, or no head: a fault. */
    "  cp " ROW_BYTES ", " ZERO "\n  cpc " ROW_BYTES_HI ", " ZERO "\n  breq .Lu_fault_h\n"
    "  movw " DATA_LEFT ", " SIZE "\n  sbiw " DATA_LEFT ", " N(BMP2EPD_HEAD_BYTES) "\n"
    "  brcs .Lu_fault_h\n"
    /* The head: the mark, which must be this version's; the spacing; the records' offset (Y),
       of which the top byte must be 0 here; the literals' count, at most the table's. */
    "  " LOAD " " NIBBLE ", Z+\n  cpi " NIBBLE ", " N(BMP2EPD_FORMAT_MARK) "\n  brne .Lu_fault_h\n"
    "  " LOAD " " SPACING ", Z+\n  " LOAD " " NIBBLE ", Z+\n  " LOAD " " Y_HI ", Z+\n"
    "  " LOAD " " Y_LO ", Z+\n"
    "  " LOAD " " LITERALS ", Z+\n  cpi " LITERALS ", " N(BMP2EPD_LITERALS) " + 1\n"
    "  brsh .Lu_fault_h\n"
    "  sub " DATA_LEFT ", " LITERALS "\n  sbc " DATA_LEFT_HI ", " ZERO "\n  brcs .Lu_fault_h\n"
    /* The literals pushed, one where the count is odd, then two at a time. */
    "  lsr " LITERALS "\n  brcc 1f\n  " LOAD " " TMP ", Z+\n  push " TMP "\n"
    "1:rjmp 2f\n"
    ".Lu_fault_h:\n"
    "  rjmp .Lu_fault\n"
    "1:" LOAD " " TMP ", Z+\n  push " TMP "\n  " LOAD " " TMP ", Z+\n  push " TMP "\n"
    "2:subi " LITERALS ", 1\n  brcc 1b\n"
    /* The cursor's key row (KEY_ROW, its place KEY_PLACE), where it is close above y: less
       than 2^S rows. */
    "  movw " X_LO ", " CURSOR "\n  ld " KEY_PLACE ", X+\n  ld " KEY_PLACE_HI ", X+\n"
    "  ld " KEY_ROW ", X+\n  ld " KEY_ROW_HI ", X\n"
    "  movw " X_LO ", " WANTED "\n  sub " X_LO ", " KEY_ROW "\n  sbc " X_HI ", " KEY_ROW_HI "\n"
    "  brcs 3f\n"
    "  mov " SHIFTS ", " SPACING "\n  rjmp 2f\n"
    "1:lsr " X_HI "\n  ror " X_LO "\n"
    "2:dec " SHIFTS "\n  brpl 1b\n"
    "  sbiw " X_LO ", 0\n  breq .Lu_start\n"
    /* Else the index's entry for y, entry y >> S, at five times its number after the table. */
    "3:movw " X_LO ", " WANTED "\n  mov " SHIFTS ", " SPACING "\n  rjmp 2f\n"
    "1:lsr " X_HI "\n  ror " X_LO "\n"
    "2:dec " SHIFTS "\n  brpl 1b\n"
    "  movw " ENTRY_ROW ", " X_LO "\n  lsl " X_LO "\n  rol " X_HI "\n  lsl " X_LO "\n  rol " X_HI "\n"
    "  add " X_LO ", " ENTRY_ROW "\n  adc " X_HI ", " ENTRY_ROW_HI "\n"
    /* TMP:ZERO for a moment: the bytes read so far, the head and the table. */
    "  movw " TMP ", " SIZE "\n  sub " TMP ", " DATA_LEFT "\n  sbc " ZERO ", " DATA_LEFT_HI "\n"
    "  add " X_LO ", " TMP "\n  adc " X_HI ", " ZERO "\n  clr " ZERO "\n"
    "  rcall .Lu_seek\n  sbiw " DATA_LEFT ", " N(BMP2EPD_INDEX_ENTRY_BYTES) "\n"
    "  brcs .Lu_fault_0\n"
    /* The entry: its record's place (X; its top byte, in TMP, is 0 here) and its row. */
    "  " LOAD " " TMP ", Z+\n  " LOAD " " X_HI ", Z+\n  " LOAD " " X_LO ", Z+\n"
    "  " LOAD " " ENTRY_ROW_HI ", Z+\n  " LOAD " " ENTRY_ROW ", Z+\n"
    /* The entry's, unless the cursor's is later and not past y. */
    "  cp " WANTED ", " KEY_ROW "\n  cpc " WANTED_HI ", " KEY_ROW_HI "\n  brlo 1f\n"
    "  cp " ENTRY_ROW ", " KEY_ROW "\n  cpc " ENTRY_ROW_HI ", " KEY_ROW_HI "\n  brlo 2f\n"
    "1:movw " KEY_PLACE ", " X_LO "\n  movw " KEY_ROW ", " ENTRY_ROW "\n"
    /* A key row past y is damage. */
    "2:cp " WANTED ", " KEY_ROW "\n  cpc " WANTED_HI ", " KEY_ROW_HI "\n  brlo .Lu_fault_0\n"
    /* To the key record, the rows counted from the one before it. */
    ".Lu_start:\n"
    "  movw " X_LO ", " Y_LO "\n  add " X_LO ", " KEY_PLACE "\n  adc " X_HI ", " KEY_PLACE_HI "\n"
    "  rcall .Lu_seek\n"
    "  movw " RECORDS_BYTES ", " SIZE "\n  sub " RECORDS_BYTES ", " Y_LO "\n"
    "  sbc " RECORDS_BYTES_HI ", " Y_HI "\n  brcs .Lu_fault_0\n"
    "  subi " KEY_ROW ", 1\n  sbci " KEY_ROW_HI ", 0\n  movw " RECORD_ROW ", " KEY_ROW "\n"
    "  ldi " DEPTH ", 0x80\n  rjmp .Lu_record\n"
    /* Z and the bytes left to read for offset X of the data; past its end, a fault. */
    ".Lu_seek:\n"
    "  movw " DATA_LEFT ", " SIZE "\n  sub " DATA_LEFT ", " X_LO "\n  sbc " DATA_LEFT_HI ", " X_HI "\n"
    "  brcs .Lu_fault_0\n"
    "  movw " Z_LO ", " DATA "\n  add " Z_LO ", " X_LO "\n  adc " Z_HI ", " X_HI "\n"
    FAR("  mov " TMP ", " DATA_TOP "\n  adc " TMP ", " ZERO "\n  out " IO_RAMPZ ", " TMP "\n")
    "  ret\n"
    ".Lu_fault_0:\n"
    "  rjmp .Lu_fault\n"
    /* Row y is made. Where the next row needs no row above (its record is a key row), reading
       in order starts there next time. */
    ".Lu_done:\n"
    "  movw " NUMBER ", " RECORD_ROW "\n  subi " NUMBER ", 1\n  sbci " NUMBER_HI ", 0\n"
    "  cp " NUMBER ", " WANTED "\n  cpc " NUMBER_HI ", " WANTED_HI "\n  brne .Lu_ok\n"
    "  sbiw " DATA_LEFT ", 0\n  breq .Lu_ok\n  " LOAD " " NIBBLE ", Z\n"
    "  cpi " NIBBLE ", " N(BMP2EPD_CODE_KEEP) " * 16\n  brsh .Lu_ok\n"
    "  movw " NUMBER ", " RECORDS_BYTES "\n  sub " NUMBER ", " DATA_LEFT "\n"
    "  sbc " NUMBER_HI ", " DATA_LEFT_HI "\n  rcall .Lu_mark\n"
    ".Lu_ok:\n"
    "  clr " RESULT "\n  rjmp .Lu_exit\n"
    /* The row is made, or a copy is: the tokens after the copy go on where it left them. */
    ".Lu_top:\n"
    "  tst " DEPTH "\n  breq .Lu_record\n"
    "  dec " DEPTH "\n  pop " NIBBLES "\n  bst " NIBBLES ", 4\n  pop " LEFT_HI "\n  pop " LEFT "\n"
    "  pop " DATA_LEFT_HI "\n  pop " DATA_LEFT "\n"
    FAR("  pop " TMP "\n  out " IO_RAMPZ ", " TMP "\n")
    "  pop " Z_HI "\n  pop " Z_LO "\n  rjmp .Lu_after\n"
    /* The next record, whose rows start after RECORD_ROW: where they pass y, y is made. */
    ".Lu_record:\n"
    "  sec\n  adc " RECORD_ROW ", " ZERO "\n  adc " RECORD_ROW_HI ", " ZERO "\n"
    "  cp " WANTED ", " RECORD_ROW "\n  cpc " WANTED_HI ", " RECORD_ROW_HI "\n  brlo .Lu_done\n"
    /* A record starts a byte, and makes the whole row from its start. */
    "  clt\n  movw " Y_LO ", " ROW "\n  movw " LEFT ", " ROW_BYTES "\n"
    "  movw " NUMBER ", " RECORDS_BYTES "\n  sub " NUMBER ", " DATA_LEFT "\n"
    "  sbc " NUMBER_HI ", " DATA_LEFT_HI "\n"
    "  rcall .Lu_nibble\n  cpi " NIBBLE ", " N(BMP2EPD_CODE_KEEP) "\n  breq .Lu_row_start\n"
    /* A key row: reading in order can start here. */
    "  rcall .Lu_mark\n  clr " DEPTH "\n  rjmp .Lu_token\n"
    /* A record made from the row above: K - 1 bytes kept, or rows that repeat it. It cannot be
       the first. */
    ".Lu_row_start:\n"
    "  tst " DEPTH "\n  brne .Lu_fault_0\n"
    "  rcall .Lu_number\n  cp " NUMBER ", " ZERO "\n  cpc " NUMBER_HI ", " ZERO "\n  breq 1f\n"
    "  subi " NUMBER ", 1\n  sbci " NUMBER_HI ", 0\n  rcall .Lu_clamp\n  rjmp .Lu_skip\n"
    /* N + 1 rows that repeat the row above: the record's rows counted, the row kept whole. */
    "1:rcall .Lu_number\n  add " RECORD_ROW ", " NUMBER "\n  adc " RECORD_ROW_HI ", " NUMBER_HI "\n"
    "  movw " NUMBER ", " LEFT "\n  rjmp .Lu_skip\n"
    /* After each token: on to the next while bytes are left to make. */
    ".Lu_after:\n"
    "  cp " LEFT ", " ZERO "\n  cpc " LEFT_HI ", " ZERO "\n  breq .Lu_top\n"
    ".Lu_loop:\n"
    "  rcall .Lu_nibble\n"
    ".Lu_token:\n"
    "  cpi " NIBBLE ", " N(BMP2EPD_CODE_LONG_LITERAL) "\n  brsh .Lu_other\n"
    /* Literals of one nibble, the most common tokens, with their nibbles read here: the byte
       from the table, then the next nibble, while it is one too. */
    ".Lu_literal:\n"
    "  movw " X_LO ", " TABLE "\n  sub " X_LO ", " NIBBLE "\n  sbc " X_HI ", " ZERO "\n  ld " TMP ", X\n"
    "  st Y+, " TMP "\n"
    "  subi " LEFT ", 1\n  sbci " LEFT_HI ", 0\n  breq .Lu_top\n"
    "  brts 1f\n"
    HIGH_NIBBLE(".Lu_fault_1")
    "  cpi " NIBBLE ", " N(BMP2EPD_CODE_LONG_LITERAL) "\n  brlo .Lu_literal\n  rjmp .Lu_other\n"
    "1:" LOW_NIBBLE
    "  cpi " NIBBLE ", " N(BMP2EPD_CODE_LONG_LITERAL) "\n  brlo .Lu_literal\n"
    /* A long literal (11): the table's entry 11 + k, k the next nibble. */
    ".Lu_other:\n"
    "  brne 1f\n  brts 2f\n"
    HIGH_NIBBLE(".Lu_fault_1")
    "  subi " NIBBLE ", -" N(BMP2EPD_SHORT_LITERALS) "\n  rjmp .Lu_literal\n"
    "2:" LOW_NIBBLE
    "  subi " NIBBLE ", -" N(BMP2EPD_SHORT_LITERALS) "\n  rjmp .Lu_literal\n"
    /* A raw literal (12): the byte of the next two nibbles, made once. */
    "1:cpi " NIBBLE ", " N(BMP2EPD_CODE_RUN) "\n  breq .Lu_run\n  brsh .Lu_copy_or_keep\n"
    "  rcall .Lu_value\n  ldi " NUMBER ", 1\n  clr " NUMBER_HI "\n  rjmp .Lu_fill\n"
    /* A run (13): a literal, then N: N + 2 of its byte, no more than are left. */
    ".Lu_run:\n"
    "  rcall .Lu_nibble\n  rcall .Lu_value\n"
    "  rcall .Lu_number\n  subi " NUMBER ", 0xFE\n  sbci " NUMBER_HI ", 0xFF\n"
    "  rcall .Lu_clamp\n"
    "  breq .Lu_after\n"
    ".Lu_fill:\n"
    "  sub " LEFT ", " NUMBER "\n  sbc " LEFT_HI ", " NUMBER_HI "\n"
    "1:st Y+, " MADE "\n  subi " NUMBER ", 1\n  sbci " NUMBER_HI ", 0\n  brne 1b\n"
    "  rjmp .Lu_after\n"
    ".Lu_fault_1:\n"
    "  rjmp .Lu_fault\n"
    /* A keep (15): N + 1 bytes as the row above has them, which no copy may hold. */
    ".Lu_copy_or_keep:\n"
    "  cpi " NIBBLE ", " N(BMP2EPD_CODE_KEEP) "\n  brne .Lu_copy\n"
    "  tst " DEPTH "\n  brne .Lu_fault_1\n"
    "  rcall .Lu_number\n  subi " NUMBER ", 0xFF\n  sbci " NUMBER_HI ", 0xFF\n"
    "  rcall .Lu_clamp\n"
    /* NUMBER bytes of the row passed over, as they are. */
    ".Lu_skip:\n"
    "  add " Y_LO ", " NUMBER "\n  adc " Y_HI ", " NUMBER_HI "\n"
    "  sub " LEFT ", " NUMBER "\n  sbc " LEFT_HI ", " NUMBER_HI "\n  rjmp .Lu_after\n"
    /* A copy (14), B then N: where the tokens go on after it is pushed, and they are read from
       B nibbles back (X) until they have made N + 2 bytes. It may not go back before the
       records, nor be deeper than two. */
    ".Lu_copy:\n"
    "  rcall .Lu_number\n  movw " X_LO ", " NUMBER "\n  rcall .Lu_number\n"
    "  subi " NUMBER ", 0xFE\n  sbci " NUMBER_HI ", 0xFF\n  rcall .Lu_clamp\n"
    "  cpi " DEPTH ", " N(BMP2EPD_DEEPEST_COPY) "\n  brsh .Lu_fault_1\n"
    /* B counts from the nibble after the copy: one more where the next is a low one. */
    "  brtc 1f\n  adiw " X_LO ", 1\n"
    /* NIBBLE and MADE as a pair: the bytes back, B / 2 rounded up, which must not pass the
       records' start. */
    "1:movw " NIBBLE ", " X_LO "\n  lsr " MADE "\n  ror " NIBBLE "\n  adc " NIBBLE ", " ZERO "\n"
    "  adc " MADE ", " ZERO "\n"
    "  movw " TMP ", " DATA_LEFT "\n  add " TMP ", " NIBBLE "\n  adc " ZERO ", " MADE "\n"
    "  brcs 2f\n  cp " RECORDS_BYTES ", " TMP "\n  cpc " RECORDS_BYTES_HI ", " ZERO "\n"
    "2:clr " ZERO "\n  brcs .Lu_fault_1\n"
    "  push " Z_LO "\n  push " Z_HI "\n"
    FAR("  in " TMP ", " IO_RAMPZ "\n  push " TMP "\n")
    "  push " DATA_LEFT "\n  push " DATA_LEFT_HI "\n  sub " LEFT ", " NUMBER "\n"
    "  sbc " LEFT_HI ", " NUMBER_HI "\n  push " LEFT "\n  push " LEFT_HI "\n"
    "  andi " NIBBLES ", 15\n  bld " NIBBLES ", 4\n  push " NIBBLES "\n  inc " DEPTH "\n"
    /* Back to the copied tokens: N + 2 bytes left to make, Z that many bytes back, and its
       low nibble first where B is odd. */
    "  movw " LEFT ", " NUMBER "\n  sub " Z_LO ", " NIBBLE "\n  sbc " Z_HI ", " MADE "\n"
    FAR("  in " TMP ", " IO_RAMPZ "\n  sbc " TMP ", " ZERO "\n  out " IO_RAMPZ ", " TMP "\n")
    "  add " DATA_LEFT ", " NIBBLE "\n  adc " DATA_LEFT_HI ", " MADE "\n  clt\n"
    "  sbrc " X_LO ", 0\n  rcall .Lu_nibble\n"
    "  rjmp .Lu_after\n"
    ".Lu_fault_2:\n"
    "  rjmp .Lu_fault\n"
    /* NIBBLE: the next nibble, the high one of a byte first. */
    ".Lu_nibble:\n"
    "  brts 1f\n"
    HIGH_NIBBLE(".Lu_fault_2")
    "  ret\n"
    "1:" LOW_NIBBLE "  ret\n"
    /* NUMBER: a number, three bits a nibble, the highest first, while a nibble's top bit says
       that another follows; its nibbles read here as they are many. */
    ".Lu_number:\n"
    "  clr " NUMBER "\n  clr " NUMBER_HI "\n"
    "1:brts 2f\n  sbiw " DATA_LEFT ", 1\n  brcs .Lu_fault_2\n"
    "  " LOAD " " NIBBLES ", Z+\n  mov " NIBBLE ", " NIBBLES "\n  swap " NIBBLE "\n  set\n"
    "  rjmp 3f\n"
    "2:mov " NIBBLE ", " NIBBLES "\n  clt\n"
    "3:lsl " NUMBER "\n  rol " NUMBER_HI "\n  lsl " NUMBER "\n  rol " NUMBER_HI "\n"
    "  lsl " NUMBER "\n  rol " NUMBER_HI "\n"
    "  mov " TMP ", " NIBBLE "\n  andi " NIBBLE ", 7\n  or " NUMBER ", " NIBBLE "\n"
    "  sbrc " TMP ", 3\n  rjmp 1b\n  ret\n"
    /* MADE: the byte of literal code NIBBLE (0 to 12) and the nibbles after it. */
    ".Lu_value:\n"
    "  cpi " NIBBLE ", " N(BMP2EPD_CODE_LONG_LITERAL) "\n  brlo 2f\n  breq 1f\n"
    "  rcall .Lu_nibble\n  mov " MADE ", " NIBBLE "\n  swap " MADE "\n  rcall .Lu_nibble\n"
    "  or " MADE ", " NIBBLE "\n  ret\n"
    "1:rcall .Lu_nibble\n  subi " NIBBLE ", -" N(BMP2EPD_SHORT_LITERALS) "\n"
    "2:movw " X_LO ", " TABLE "\n  sub " X_LO ", " NIBBLE "\n  sbc " X_HI ", " ZERO "\n"
    "  ld " MADE ", X\n  ret\n"
    /* NUMBER no more than the bytes left to make; the Z flag set where that is none. */
    ".Lu_clamp:\n"
    "  cp " LEFT ", " NUMBER "\n  cpc " LEFT_HI ", " NUMBER_HI "\n  brsh 1f\n"
    "  movw " NUMBER ", " LEFT "\n"
    "1:cp " NUMBER ", " ZERO "\n  cpc " NUMBER_HI ", " ZERO "\n  ret\n"
    /* The cursor: its place NUMBER, its key row RECORD_ROW. */
    ".Lu_mark:\n"
    "  movw " X_LO ", " CURSOR "\n  st X+, " NUMBER "\n  st X+, " NUMBER_HI "\n"
    "  st X+, " RECORD_ROW "\n  st X, " RECORD_ROW_HI "\n  ret\n"
    /* From bmp2epd_read_row_r: its arguments where the call keeps them; the data's address,
       its size and the rows' bytes from the array's description in low flash (Z); a row below
       the picture is paper. */
    ".Lu_described:\n"
    "  movw " CURSOR ", " ARG_READ_CURSOR "\n  movw " WANTED ", " ARG_READ_Y "\n"
    "  movw " ROW ", " ARG_READ_ROW "\n"
    "  lpm " DATA ", Z+\n  lpm " DATA_HI ", Z+\n  lpm " DATA_TOP ", Z+\n  adiw " Z_LO ", 1\n"
    "  lpm " SIZE ", Z+\n  lpm " SIZE_HI ", Z+\n  lpm " ROW_BYTES ", Z+\n"
    "  lpm " ROW_BYTES_HI ", Z+\n  lpm " HEIGHT ", Z+\n  lpm " HEIGHT_HI ", Z+\n"
    "  cp " WANTED ", " HEIGHT "\n  cpc " WANTED_HI ", " HEIGHT_HI "\n  brsh 1f\n"
    "  movw " Z_LO ", " DATA "\n"
    FAR("  out " IO_RAMPZ ", " DATA_TOP "\n")
    "  rjmp .Lu_begin\n"
    "1:lpm " PAPER ", Z\n  in " TABLE ", " IO_SPL "\n  in " TABLE_HI ", " IO_SPH "\n"
    "  movw " X_LO ", " ROW "\n  movw " DATA_LEFT ", " ROW_BYTES "\n  rjmp 2f\n"
    "1:st X+, " PAPER "\n"
    "2:sbiw " DATA_LEFT ", 1\n  brcc 1b\n"
    "  clr " RESULT "\n  rjmp .Lu_exit\n"
    /* Data that this decoder does not read: the cursor at the start, a row of zeros, 1. */
    ".Lu_fault:\n"
    "  clr " ZERO "\n  clr " NUMBER "\n  clr " NUMBER_HI "\n  movw " RECORD_ROW ", " NUMBER "\n"
    "  rcall .Lu_mark\n"
    "  movw " X_LO ", " ROW "\n  movw " DATA_LEFT ", " ROW_BYTES "\n  rjmp 2f\n"
    "1:st X+, " ZERO "\n"
    "2:sbiw " DATA_LEFT ", 1\n  brcc 1b\n"
    "  ldi " RESULT ", 1\n"
    /* The stack as it was (the literal table dropped, IO_SREG's I bit kept while SP changes), the
       registers the compiler keeps, and RAMPZ 0, as the compiler expects it. */
    ".Lu_exit:\n"
    "  clr " RESULT_HI "\n"
    FAR("  out " IO_RAMPZ ", " ZERO "\n")
    "  in " TMP ", " IO_SREG "\n  cli\n  out " IO_SPH ", " TABLE_HI "\n  out " IO_SREG ", " TMP "\n"
    "  out " IO_SPL ", " TABLE "\n"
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
  __asm__ volatile("  movw " Z_LO ", " ARG_READ_ARRAY "\n  set\n  " JUMP " bmp2epd_unpack_row + 2\n");
}

#endif
