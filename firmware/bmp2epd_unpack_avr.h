/* The decoder of bmp2epd-layout --compress in AVR assembly, which bmp2epd_unpack.c includes
   where the chip has the instructions that it needs; it is not compiled on its own. In C the
   decoder took 2030 bytes of code on an ATmega2560 and twice the time. It reads the data as the
   C decoder does, step by step as compressed_format.md describes it, and keeps its promises: no
   write outside the row, no read outside the data, and a row of zeros and 1 for data that it
   does not read. */
#ifndef BMP2EPD_UNPACK_AVR_H
#define BMP2EPD_UNPACK_AVR_H

/* The format's numbers as the assembly's text. */
#define U_N(macro) BMP2EPD_TEXT(macro)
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
#define U_LOAD "elpm"
#define U_FAR(text) text
#define U_NEAR(text)
#else
#define U_LOAD "lpm"
#define U_FAR(text)
#define U_NEAR(text) text
#endif
#define IO_RAMPZ "0x3b"
#define IO_SREG "0x3f"
#define IO_SPL "0x3d"
#define IO_SPH "0x3e"

/* The registers, named R_ so that they meet no macro of a firmware's. A pair of registers is
   named by its low one; its high one is _HI. These hold the same all through the call: */
#define R_TMP "r0"
#define R_ZERO "r1" /* zero, as the compiler's code expects it */
/* the literal table, on the stack: entry i at R_TABLE - i */
#define R_TABLE "r2"
#define R_TABLE_HI "r3"
#define R_ROW "r4" /* where the row goes */
#define R_ROW_HI "r5"
#define R_ROW_BYTES "r6"
#define R_ROW_BYTES_HI "r7"
#define R_CURSOR "r8"
#define R_CURSOR_HI "r9"
#define R_WANTED "r10" /* y, the row asked for */
#define R_WANTED_HI "r11"
/* These from the first record on; before it, while the head and the index are read, some of
   them hold what the names further down say: */
#define R_RECORDS_BYTES "r12" /* the data's bytes from the records on */
#define R_RECORDS_BYTES_HI "r13"
#define R_RECORD_ROW "r14" /* the row that the current record makes */
#define R_RECORD_ROW_HI "r15"
#define R_NUMBER "r16" /* a number read, or a count */
#define R_NUMBER_HI "r17"
#define R_NIBBLE "r18" /* the nibble read */
#define R_MADE "r19"   /* the byte that a literal or a run makes */
/* the byte whose low nibble is read next where T is set; T clear, the next nibble is the high
   one of the next byte of the data */
#define R_NIBBLES "r20"
#define R_DEPTH "r21" /* the copies' depth; 0x80 before the first record */
#define R_LEFT "r22"  /* the bytes of the row, or of the copy, left to make */
#define R_LEFT_HI "r23"
#define R_DATA_LEFT "r24" /* the data's bytes left to read at Z */
#define R_DATA_LEFT_HI "r25"
/* The pointer pairs X, Y and Z, for movw and sums; loads and stores name them X, Y and Z. */
#define R_X_LO "r26"
#define R_X_HI "r27"
#define R_Y_LO "r28" /* in the records: where the next byte of the row goes */
#define R_Y_HI "r29"
#define R_Z_LO "r30" /* and RAMPZ, far: the next byte of the data */
#define R_Z_HI "r31"
/* These while the head and the index are read, before the first record: */
#define R_DATA "r12" /* the data's address; its top byte, far, R_DATA_TOP */
#define R_DATA_HI "r13"
#define R_DATA_TOP "r15"
#define R_SIZE "r16" /* the data's size */
#define R_SIZE_HI "r17"
#define R_SPACING "r19"   /* S: an index entry every 2^S rows */
#define R_LITERALS "r23"  /* the literal table's count, then what is left to push */
#define R_KEY_PLACE "r20" /* where the record of R_KEY_ROW starts, from the records' start */
#define R_KEY_PLACE_HI "r21"
#define R_KEY_ROW "r22" /* the row that reading starts from: the cursor's, then the index's */
#define R_KEY_ROW_HI "r23"
#define R_ENTRY_ROW "r18" /* the index entry's row */
#define R_ENTRY_ROW_HI "r19"
#define R_SHIFTS "r18" /* a count of shifts by one */
/* Y holds the records' offset, and X an offset into the data to go to (.Lu_seek). */

/* The arguments, where the compiler passes them: bmp2epd_unpack_row's, with its data of 24 bits
   far and 16 near, and bmp2epd_read_row_r's, with its array's description in Z. */
#define R_ARG_FAR_ROW "r12"
#define R_ARG_FAR_Y "r14"
#define R_ARG_FAR_CURSOR "r16"
#define R_ARG_FAR_ROW_BYTES "r18"
#define R_ARG_FAR_SIZE "r20"
#define R_ARG_FAR_DATA "r22" /* and r24, its top byte */
#define R_ARG_FAR_DATA_TOP "r24"
#define R_ARG_NEAR_ROW "r14"
#define R_ARG_NEAR_Y "r16"
#define R_ARG_NEAR_CURSOR "r18"
#define R_ARG_NEAR_ROW_BYTES "r20"
#define R_ARG_NEAR_SIZE "r22"
#define R_ARG_NEAR_DATA "r24"
#define R_ARG_READ_CURSOR "r24"
#define R_ARG_READ_Y "r22"
#define R_ARG_READ_ROW "r20"
#define R_ARG_READ_ARRAY "r18"
#define R_HEIGHT "r18" /* the picture's rows, from the array's description */
#define R_HEIGHT_HI "r19"
#define R_PAPER "r18" /* the byte of a row below the picture */
#define R_RESULT "r24" /* what the call returns */
#define R_RESULT_HI "r25"

/* The next nibble into R_NIBBLE, as .Lu_nibble reads it, written out where the tokens are read
   most, so that no call is made there: the high one of the next byte of the data (T clear; at
   the data's end, on to fault), or the low one of R_NIBBLES (T set). */
#define U_HIGH_NIBBLE(fault)                                                                   \
  "  sbiw " R_DATA_LEFT ", 1\n  brcs " fault "\n  " U_LOAD " " R_NIBBLES ", Z+\n  mov " R_NIBBLE ", " \
  R_NIBBLES "\n  swap " R_NIBBLE "\n  andi " R_NIBBLE ", 15\n  set\n"
#define U_LOW_NIBBLE "mov " R_NIBBLE ", " R_NIBBLES "\n  andi " R_NIBBLE ", 15\n  clt\n"

/* A naked function, whose body is the assembly alone: the compiler, and with -flto its linker
   plugin, know the function as any other, so that it links from a static library too. */
/* The assembly takes the arguments from the registers that they come in: C does not name them. */
#define U_IN_REGISTER __attribute__((unused))
__attribute__((naked, noinline, used)) int bmp2epd_unpack_row(
    bmp2epd_flash data U_IN_REGISTER, bmp2epd_offset size U_IN_REGISTER,
    unsigned int row_bytes U_IN_REGISTER, bmp2epd_cursor *cursor U_IN_REGISTER,
    unsigned int y U_IN_REGISTER, unsigned char *row U_IN_REGISTER) {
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
    U_FAR("  movw " R_ROW ", " R_ARG_FAR_ROW "\n  movw " R_ROW_BYTES ", " R_ARG_FAR_ROW_BYTES "\n")
    U_FAR("  movw " R_CURSOR ", " R_ARG_FAR_CURSOR "\n  movw " R_WANTED ", " R_ARG_FAR_Y "\n")
    U_FAR("  movw " R_SIZE ", " R_ARG_FAR_SIZE "\n  movw " R_Z_LO ", " R_ARG_FAR_DATA "\n")
    U_FAR("  mov " R_DATA_TOP ", " R_ARG_FAR_DATA_TOP "\n  out " IO_RAMPZ ", " R_ARG_FAR_DATA_TOP "\n")
    U_NEAR("  movw " R_ROW ", " R_ARG_NEAR_ROW "\n  movw " R_ROW_BYTES ", " R_ARG_NEAR_ROW_BYTES "\n")
    U_NEAR("  movw " R_CURSOR ", " R_ARG_NEAR_CURSOR "\n  movw " R_WANTED ", " R_ARG_NEAR_Y "\n")
    U_NEAR("  movw " R_SIZE ", " R_ARG_NEAR_SIZE "\n  movw " R_Z_LO ", " R_ARG_NEAR_DATA "\n")
    /* The data at Z, its size in R_SIZE. The literal table goes on the stack from R_TABLE down. */
    ".Lu_begin:\n"
    "  movw " R_DATA ", " R_Z_LO "\n"
    "  in " R_TABLE ", " IO_SPL "\n  in " R_TABLE_HI ", " IO_SPH "\n"
    /* No row to make, or no head: a fault. */
    "  cp " R_ROW_BYTES ", " R_ZERO "\n  cpc " R_ROW_BYTES_HI ", " R_ZERO "\n  breq .Lu_fault_h\n"
    "  movw " R_DATA_LEFT ", " R_SIZE "\n  sbiw " R_DATA_LEFT ", " U_N(BMP2EPD_HEAD_BYTES) "\n"
    "  brcs .Lu_fault_h\n"
    /* The head: the mark, which must be this version's; the spacing; the records' offset (Y),
       of which the top byte must be 0 here; the literals' count, at most the table's. */
    "  " U_LOAD " " R_NIBBLE ", Z+\n  cpi " R_NIBBLE ", " U_N(BMP2EPD_FORMAT_MARK) "\n  brne .Lu_fault_h\n"
    "  " U_LOAD " " R_SPACING ", Z+\n  " U_LOAD " " R_NIBBLE ", Z+\n  " U_LOAD " " R_Y_HI ", Z+\n"
    "  " U_LOAD " " R_Y_LO ", Z+\n"
    "  " U_LOAD " " R_LITERALS ", Z+\n  cpi " R_LITERALS ", " U_N(BMP2EPD_LITERALS) " + 1\n"
    "  brsh .Lu_fault_h\n"
    "  sub " R_DATA_LEFT ", " R_LITERALS "\n  sbc " R_DATA_LEFT_HI ", " R_ZERO "\n  brcs .Lu_fault_h\n"
    /* The literals pushed, one where the count is odd, then two at a time. */
    "  lsr " R_LITERALS "\n  brcc 1f\n  " U_LOAD " " R_TMP ", Z+\n  push " R_TMP "\n"
    "1:rjmp 2f\n"
    ".Lu_fault_h:\n"
    "  rjmp .Lu_fault\n"
    "1:" U_LOAD " " R_TMP ", Z+\n  push " R_TMP "\n  " U_LOAD " " R_TMP ", Z+\n  push " R_TMP "\n"
    "2:subi " R_LITERALS ", 1\n  brcc 1b\n"
    /* The cursor's key row (R_KEY_ROW, its place R_KEY_PLACE), where it is close above y: less
       than 2^S rows. */
    "  movw " R_X_LO ", " R_CURSOR "\n  ld " R_KEY_PLACE ", X+\n  ld " R_KEY_PLACE_HI ", X+\n"
    "  ld " R_KEY_ROW ", X+\n  ld " R_KEY_ROW_HI ", X\n"
    "  movw " R_X_LO ", " R_WANTED "\n  sub " R_X_LO ", " R_KEY_ROW "\n  sbc " R_X_HI ", " R_KEY_ROW_HI "\n"
    "  brcs 3f\n"
    "  mov " R_SHIFTS ", " R_SPACING "\n  rjmp 2f\n"
    "1:lsr " R_X_HI "\n  ror " R_X_LO "\n"
    "2:dec " R_SHIFTS "\n  brpl 1b\n"
    "  sbiw " R_X_LO ", 0\n  breq .Lu_start\n"
    /* Else the index's entry for y, entry y >> S, at five times its number after the table. */
    "3:movw " R_X_LO ", " R_WANTED "\n  mov " R_SHIFTS ", " R_SPACING "\n  rjmp 2f\n"
    "1:lsr " R_X_HI "\n  ror " R_X_LO "\n"
    "2:dec " R_SHIFTS "\n  brpl 1b\n"
    "  movw " R_ENTRY_ROW ", " R_X_LO "\n  lsl " R_X_LO "\n  rol " R_X_HI "\n  lsl " R_X_LO "\n  rol " R_X_HI "\n"
    "  add " R_X_LO ", " R_ENTRY_ROW "\n  adc " R_X_HI ", " R_ENTRY_ROW_HI "\n"
    /* R_TMP:R_ZERO for a moment: the bytes read so far, the head and the table. */
    "  movw " R_TMP ", " R_SIZE "\n  sub " R_TMP ", " R_DATA_LEFT "\n  sbc " R_ZERO ", " R_DATA_LEFT_HI "\n"
    "  add " R_X_LO ", " R_TMP "\n  adc " R_X_HI ", " R_ZERO "\n  clr " R_ZERO "\n"
    "  rcall .Lu_seek\n  sbiw " R_DATA_LEFT ", " U_N(BMP2EPD_INDEX_ENTRY_BYTES) "\n"
    "  brcs .Lu_fault_0\n"
    /* The entry: its record's place (X; its top byte, in R_TMP, is 0 here) and its row. */
    "  " U_LOAD " " R_TMP ", Z+\n  " U_LOAD " " R_X_HI ", Z+\n  " U_LOAD " " R_X_LO ", Z+\n"
    "  " U_LOAD " " R_ENTRY_ROW_HI ", Z+\n  " U_LOAD " " R_ENTRY_ROW ", Z+\n"
    /* The entry's, unless the cursor's is later and not past y. */
    "  cp " R_WANTED ", " R_KEY_ROW "\n  cpc " R_WANTED_HI ", " R_KEY_ROW_HI "\n  brlo 1f\n"
    "  cp " R_ENTRY_ROW ", " R_KEY_ROW "\n  cpc " R_ENTRY_ROW_HI ", " R_KEY_ROW_HI "\n  brlo 2f\n"
    "1:movw " R_KEY_PLACE ", " R_X_LO "\n  movw " R_KEY_ROW ", " R_ENTRY_ROW "\n"
    /* A key row past y is damage. */
    "2:cp " R_WANTED ", " R_KEY_ROW "\n  cpc " R_WANTED_HI ", " R_KEY_ROW_HI "\n  brlo .Lu_fault_0\n"
    /* To the key record, the rows counted from the one before it. */
    ".Lu_start:\n"
    "  movw " R_X_LO ", " R_Y_LO "\n  add " R_X_LO ", " R_KEY_PLACE "\n  adc " R_X_HI ", " R_KEY_PLACE_HI "\n"
    "  rcall .Lu_seek\n"
    "  movw " R_RECORDS_BYTES ", " R_SIZE "\n  sub " R_RECORDS_BYTES ", " R_Y_LO "\n"
    "  sbc " R_RECORDS_BYTES_HI ", " R_Y_HI "\n  brcs .Lu_fault_0\n"
    "  subi " R_KEY_ROW ", 1\n  sbci " R_KEY_ROW_HI ", 0\n  movw " R_RECORD_ROW ", " R_KEY_ROW "\n"
    "  ldi " R_DEPTH ", 0x80\n  rjmp .Lu_record\n"
    /* Z and the bytes left to read for offset X of the data; past its end, a fault. */
    ".Lu_seek:\n"
    "  movw " R_DATA_LEFT ", " R_SIZE "\n  sub " R_DATA_LEFT ", " R_X_LO "\n  sbc " R_DATA_LEFT_HI ", " R_X_HI "\n"
    "  brcs .Lu_fault_0\n"
    "  movw " R_Z_LO ", " R_DATA "\n  add " R_Z_LO ", " R_X_LO "\n  adc " R_Z_HI ", " R_X_HI "\n"
    U_FAR("  mov " R_TMP ", " R_DATA_TOP "\n  adc " R_TMP ", " R_ZERO "\n  out " IO_RAMPZ ", " R_TMP "\n")
    "  ret\n"
    ".Lu_fault_0:\n"
    "  rjmp .Lu_fault\n"
    /* Row y is made. Where the next row needs no row above (its record is a key row), reading
       in order starts there next time. */
    ".Lu_done:\n"
    "  movw " R_NUMBER ", " R_RECORD_ROW "\n  subi " R_NUMBER ", 1\n  sbci " R_NUMBER_HI ", 0\n"
    "  cp " R_NUMBER ", " R_WANTED "\n  cpc " R_NUMBER_HI ", " R_WANTED_HI "\n  brne .Lu_ok\n"
    "  sbiw " R_DATA_LEFT ", 0\n  breq .Lu_ok\n  " U_LOAD " " R_NIBBLE ", Z\n"
    "  cpi " R_NIBBLE ", " U_N(BMP2EPD_CODE_KEEP) " * 16\n  brsh .Lu_ok\n"
    "  movw " R_NUMBER ", " R_RECORDS_BYTES "\n  sub " R_NUMBER ", " R_DATA_LEFT "\n"
    "  sbc " R_NUMBER_HI ", " R_DATA_LEFT_HI "\n  rcall .Lu_mark\n"
    ".Lu_ok:\n"
    "  clr " R_RESULT "\n  rjmp .Lu_exit\n"
    /* The row is made, or a copy is: the tokens after the copy go on where it left them. */
    ".Lu_top:\n"
    "  tst " R_DEPTH "\n  breq .Lu_record\n"
    "  dec " R_DEPTH "\n  pop " R_NIBBLES "\n  bst " R_NIBBLES ", 4\n  pop " R_LEFT_HI "\n  pop " R_LEFT "\n"
    "  pop " R_DATA_LEFT_HI "\n  pop " R_DATA_LEFT "\n"
    U_FAR("  pop " R_TMP "\n  out " IO_RAMPZ ", " R_TMP "\n")
    "  pop " R_Z_HI "\n  pop " R_Z_LO "\n  rjmp .Lu_after\n"
    /* The next record, whose rows start after R_RECORD_ROW: where they pass y, y is made. */
    ".Lu_record:\n"
    "  sec\n  adc " R_RECORD_ROW ", " R_ZERO "\n  adc " R_RECORD_ROW_HI ", " R_ZERO "\n"
    "  cp " R_WANTED ", " R_RECORD_ROW "\n  cpc " R_WANTED_HI ", " R_RECORD_ROW_HI "\n  brlo .Lu_done\n"
    /* A record starts a byte, and makes the whole row from its start. */
    "  clt\n  movw " R_Y_LO ", " R_ROW "\n  movw " R_LEFT ", " R_ROW_BYTES "\n"
    "  movw " R_NUMBER ", " R_RECORDS_BYTES "\n  sub " R_NUMBER ", " R_DATA_LEFT "\n"
    "  sbc " R_NUMBER_HI ", " R_DATA_LEFT_HI "\n"
    "  rcall .Lu_nibble\n  cpi " R_NIBBLE ", " U_N(BMP2EPD_CODE_KEEP) "\n  breq .Lu_row_start\n"
    /* A key row: reading in order can start here. */
    "  rcall .Lu_mark\n  clr " R_DEPTH "\n  rjmp .Lu_token\n"
    /* A record made from the row above: K - 1 bytes kept, or rows that repeat it. It cannot be
       the first. */
    ".Lu_row_start:\n"
    "  tst " R_DEPTH "\n  brne .Lu_fault_0\n"
    "  rcall .Lu_number\n  cp " R_NUMBER ", " R_ZERO "\n  cpc " R_NUMBER_HI ", " R_ZERO "\n  breq 1f\n"
    "  subi " R_NUMBER ", 1\n  sbci " R_NUMBER_HI ", 0\n  rcall .Lu_clamp\n  rjmp .Lu_skip\n"
    /* N + 1 rows that repeat the row above: the record's rows counted, the row kept whole. */
    "1:rcall .Lu_number\n  add " R_RECORD_ROW ", " R_NUMBER "\n  adc " R_RECORD_ROW_HI ", " R_NUMBER_HI "\n"
    "  movw " R_NUMBER ", " R_LEFT "\n  rjmp .Lu_skip\n"
    /* After each token: on to the next while bytes are left to make. */
    ".Lu_after:\n"
    "  cp " R_LEFT ", " R_ZERO "\n  cpc " R_LEFT_HI ", " R_ZERO "\n  breq .Lu_top\n"
    ".Lu_loop:\n"
    "  rcall .Lu_nibble\n"
    ".Lu_token:\n"
    "  cpi " R_NIBBLE ", " U_N(BMP2EPD_CODE_LONG_LITERAL) "\n  brsh .Lu_other\n"
    /* Literals of one nibble, the most common tokens, with their nibbles read here: the byte
       from the table, then the next nibble, while it is one too. */
    ".Lu_literal:\n"
    "  movw " R_X_LO ", " R_TABLE "\n  sub " R_X_LO ", " R_NIBBLE "\n  sbc " R_X_HI ", " R_ZERO "\n  ld " R_TMP ", X\n"
    "  st Y+, " R_TMP "\n"
    "  subi " R_LEFT ", 1\n  sbci " R_LEFT_HI ", 0\n  breq .Lu_top\n"
    "  brts 1f\n"
    U_HIGH_NIBBLE(".Lu_fault_1")
    "  cpi " R_NIBBLE ", " U_N(BMP2EPD_CODE_LONG_LITERAL) "\n  brlo .Lu_literal\n  rjmp .Lu_other\n"
    "1:" U_LOW_NIBBLE
    "  cpi " R_NIBBLE ", " U_N(BMP2EPD_CODE_LONG_LITERAL) "\n  brlo .Lu_literal\n"
    /* A long literal (11): the table's entry 11 + k, k the next nibble. */
    ".Lu_other:\n"
    "  brne 1f\n  brts 2f\n"
    U_HIGH_NIBBLE(".Lu_fault_1")
    "  subi " R_NIBBLE ", -" U_N(BMP2EPD_SHORT_LITERALS) "\n  rjmp .Lu_literal\n"
    "2:" U_LOW_NIBBLE
    "  subi " R_NIBBLE ", -" U_N(BMP2EPD_SHORT_LITERALS) "\n  rjmp .Lu_literal\n"
    /* Codes 12 to 15: a raw literal, a run, a copy or a keep. */
    "1:cpi " R_NIBBLE ", " U_N(BMP2EPD_CODE_RUN) "\n  breq .Lu_run\n  brsh .Lu_copy_or_keep\n"
    "  rjmp .Lu_raw\n"
    /* A run (13): a literal, then N: N + 2 of its byte, no more than are left. */
    ".Lu_run:\n"
    "  rcall .Lu_nibble\n  rcall .Lu_value\n"
    "  rcall .Lu_number\n  subi " R_NUMBER ", 0xFE\n  sbci " R_NUMBER_HI ", 0xFF\n"
    "  rcall .Lu_clamp\n"
    "  breq .Lu_after\n"
    ".Lu_fill:\n"
    "  sub " R_LEFT ", " R_NUMBER "\n  sbc " R_LEFT_HI ", " R_NUMBER_HI "\n"
    "1:st Y+, " R_MADE "\n  subi " R_NUMBER ", 1\n  sbci " R_NUMBER_HI ", 0\n  brne 1b\n"
    "  rjmp .Lu_after\n"
    ".Lu_fault_1:\n"
    "  rjmp .Lu_fault\n"
    /* A keep (15): N + 1 bytes as the row above has them, which no copy may hold. */
    ".Lu_copy_or_keep:\n"
    "  cpi " R_NIBBLE ", " U_N(BMP2EPD_CODE_KEEP) "\n  brne .Lu_copy\n"
    "  tst " R_DEPTH "\n  brne .Lu_fault_1\n"
    "  rcall .Lu_number\n  subi " R_NUMBER ", 0xFF\n  sbci " R_NUMBER_HI ", 0xFF\n"
    "  rcall .Lu_clamp\n"
    /* R_NUMBER bytes of the row passed over, as they are. */
    ".Lu_skip:\n"
    "  add " R_Y_LO ", " R_NUMBER "\n  adc " R_Y_HI ", " R_NUMBER_HI "\n"
    "  sub " R_LEFT ", " R_NUMBER "\n  sbc " R_LEFT_HI ", " R_NUMBER_HI "\n  rjmp .Lu_after\n"
    /* A copy (14), B then N: where the tokens go on after it is pushed, and they are read from
       B nibbles back (X) until they have made N + 2 bytes. It may not go back before the
       records, nor be deeper than two. */
    ".Lu_copy:\n"
    "  rcall .Lu_number\n  movw " R_X_LO ", " R_NUMBER "\n  rcall .Lu_number\n"
    "  subi " R_NUMBER ", 0xFE\n  sbci " R_NUMBER_HI ", 0xFF\n  rcall .Lu_clamp\n"
    "  cpi " R_DEPTH ", " U_N(BMP2EPD_DEEPEST_COPY) "\n  brsh .Lu_fault_1\n"
    /* B counts from the nibble after the copy: one more where the next is a low one. */
    "  brtc 1f\n  adiw " R_X_LO ", 1\n"
    /* R_NIBBLE and R_MADE as a pair: the bytes back, B / 2 rounded up, which must not pass the
       records' start. */
    "1:movw " R_NIBBLE ", " R_X_LO "\n  lsr " R_MADE "\n  ror " R_NIBBLE "\n  adc " R_NIBBLE ", " R_ZERO "\n"
    "  adc " R_MADE ", " R_ZERO "\n"
    "  movw " R_TMP ", " R_DATA_LEFT "\n  add " R_TMP ", " R_NIBBLE "\n  adc " R_ZERO ", " R_MADE "\n"
    "  brcs 2f\n  cp " R_RECORDS_BYTES ", " R_TMP "\n  cpc " R_RECORDS_BYTES_HI ", " R_ZERO "\n"
    "2:clr " R_ZERO "\n  brcs .Lu_fault_1\n"
    "  push " R_Z_LO "\n  push " R_Z_HI "\n"
    U_FAR("  in " R_TMP ", " IO_RAMPZ "\n  push " R_TMP "\n")
    "  push " R_DATA_LEFT "\n  push " R_DATA_LEFT_HI "\n  sub " R_LEFT ", " R_NUMBER "\n"
    "  sbc " R_LEFT_HI ", " R_NUMBER_HI "\n  push " R_LEFT "\n  push " R_LEFT_HI "\n"
    "  andi " R_NIBBLES ", 15\n  bld " R_NIBBLES ", 4\n  push " R_NIBBLES "\n  inc " R_DEPTH "\n"
    /* Back to the copied tokens: N + 2 bytes left to make, Z that many bytes back, and its
       low nibble first where B is odd. */
    "  movw " R_LEFT ", " R_NUMBER "\n  sub " R_Z_LO ", " R_NIBBLE "\n  sbc " R_Z_HI ", " R_MADE "\n"
    U_FAR("  in " R_TMP ", " IO_RAMPZ "\n  sbc " R_TMP ", " R_ZERO "\n  out " IO_RAMPZ ", " R_TMP "\n")
    "  add " R_DATA_LEFT ", " R_NIBBLE "\n  adc " R_DATA_LEFT_HI ", " R_MADE "\n  clt\n"
    "  sbrc " R_X_LO ", 0\n  rcall .Lu_nibble\n"
    "  rjmp .Lu_after\n"
    /* A raw literal (12): the byte of the next two nibbles, read here, as a dithered picture
       has many. Where the code was a byte's low nibble (T clear), it is the next byte whole;
       else the low nibble of R_NIBBLES and the high one of the next byte, whose low nibble is
       then the next. */
    ".Lu_raw:\n"
    "  sbiw " R_DATA_LEFT ", 1\n  brcs .Lu_fault_2\n"
    "  brtc 2f\n"
    "  mov " R_MADE ", " R_NIBBLES "\n  " U_LOAD " " R_NIBBLES ", Z+\n  swap " R_MADE "\n  andi " R_MADE ", 0xF0\n"
    "  mov " R_NIBBLE ", " R_NIBBLES "\n  swap " R_NIBBLE "\n  andi " R_NIBBLE ", 15\n  or " R_MADE ", " R_NIBBLE "\n"
    "  rjmp 3f\n"
    "2:" U_LOAD " " R_MADE ", Z+\n"
    "3:st Y+, " R_MADE "\n  subi " R_LEFT ", 1\n  sbci " R_LEFT_HI ", 0\n  rjmp .Lu_after\n"
    ".Lu_fault_2:\n"
    "  rjmp .Lu_fault\n"
    /* R_NIBBLE: the next nibble, the high one of a byte first. */
    ".Lu_nibble:\n"
    "  brts 1f\n"
    U_HIGH_NIBBLE(".Lu_fault_2")
    "  ret\n"
    "1:" U_LOW_NIBBLE "  ret\n"
    /* R_NUMBER: a number, three bits a nibble, the highest first, while a nibble's top bit says
       that another follows; its nibbles read here as they are many. */
    ".Lu_number:\n"
    "  clr " R_NUMBER "\n  clr " R_NUMBER_HI "\n"
    "1:brts 2f\n  sbiw " R_DATA_LEFT ", 1\n  brcs .Lu_fault_2\n"
    "  " U_LOAD " " R_NIBBLES ", Z+\n  mov " R_NIBBLE ", " R_NIBBLES "\n  swap " R_NIBBLE "\n  set\n"
    "  rjmp 3f\n"
    "2:mov " R_NIBBLE ", " R_NIBBLES "\n  clt\n"
    "3:lsl " R_NUMBER "\n  rol " R_NUMBER_HI "\n  lsl " R_NUMBER "\n  rol " R_NUMBER_HI "\n"
    "  lsl " R_NUMBER "\n  rol " R_NUMBER_HI "\n"
    "  mov " R_TMP ", " R_NIBBLE "\n  andi " R_NIBBLE ", 7\n  or " R_NUMBER ", " R_NIBBLE "\n"
    "  sbrc " R_TMP ", 3\n  rjmp 1b\n  ret\n"
    /* R_MADE: the byte of literal code R_NIBBLE (0 to 12) and the nibbles after it. */
    ".Lu_value:\n"
    "  cpi " R_NIBBLE ", " U_N(BMP2EPD_CODE_LONG_LITERAL) "\n  brlo 2f\n  breq 1f\n"
    "  rcall .Lu_nibble\n  mov " R_MADE ", " R_NIBBLE "\n  swap " R_MADE "\n  rcall .Lu_nibble\n"
    "  or " R_MADE ", " R_NIBBLE "\n  ret\n"
    "1:rcall .Lu_nibble\n  subi " R_NIBBLE ", -" U_N(BMP2EPD_SHORT_LITERALS) "\n"
    "2:movw " R_X_LO ", " R_TABLE "\n  sub " R_X_LO ", " R_NIBBLE "\n  sbc " R_X_HI ", " R_ZERO "\n"
    "  ld " R_MADE ", X\n  ret\n"
    /* R_NUMBER no more than the bytes left to make; the Z flag set where that is none. */
    ".Lu_clamp:\n"
    "  cp " R_LEFT ", " R_NUMBER "\n  cpc " R_LEFT_HI ", " R_NUMBER_HI "\n  brsh 1f\n"
    "  movw " R_NUMBER ", " R_LEFT "\n"
    "1:cp " R_NUMBER ", " R_ZERO "\n  cpc " R_NUMBER_HI ", " R_ZERO "\n  ret\n"
    /* The cursor: its place R_NUMBER, its key row R_RECORD_ROW. */
    ".Lu_mark:\n"
    "  movw " R_X_LO ", " R_CURSOR "\n  st X+, " R_NUMBER "\n  st X+, " R_NUMBER_HI "\n"
    "  st X+, " R_RECORD_ROW "\n  st X, " R_RECORD_ROW_HI "\n  ret\n"
    /* From bmp2epd_read_row_r: its arguments where the call keeps them; the data's address,
       its size and the rows' bytes from the array's description in low flash (Z); a row below
       the picture is paper. */
    ".Lu_described:\n"
    "  movw " R_CURSOR ", " R_ARG_READ_CURSOR "\n  movw " R_WANTED ", " R_ARG_READ_Y "\n"
    "  movw " R_ROW ", " R_ARG_READ_ROW "\n"
    "  lpm " R_DATA ", Z+\n  lpm " R_DATA_HI ", Z+\n  lpm " R_DATA_TOP ", Z+\n  adiw " R_Z_LO ", 1\n"
    "  lpm " R_SIZE ", Z+\n  lpm " R_SIZE_HI ", Z+\n  lpm " R_ROW_BYTES ", Z+\n"
    "  lpm " R_ROW_BYTES_HI ", Z+\n  lpm " R_HEIGHT ", Z+\n  lpm " R_HEIGHT_HI ", Z+\n"
    "  cp " R_WANTED ", " R_HEIGHT "\n  cpc " R_WANTED_HI ", " R_HEIGHT_HI "\n  brsh 1f\n"
    "  movw " R_Z_LO ", " R_DATA "\n"
    U_FAR("  out " IO_RAMPZ ", " R_DATA_TOP "\n")
    "  rjmp .Lu_begin\n"
    "1:lpm " R_PAPER ", Z\n  in " R_TABLE ", " IO_SPL "\n  in " R_TABLE_HI ", " IO_SPH "\n"
    "  movw " R_X_LO ", " R_ROW "\n  movw " R_DATA_LEFT ", " R_ROW_BYTES "\n  rjmp 2f\n"
    "1:st X+, " R_PAPER "\n"
    "2:sbiw " R_DATA_LEFT ", 1\n  brcc 1b\n"
    "  clr " R_RESULT "\n  rjmp .Lu_exit\n"
    /* Data that this decoder does not read: the cursor at the start, a row of zeros, 1. */
    ".Lu_fault:\n"
    "  clr " R_ZERO "\n  clr " R_NUMBER "\n  clr " R_NUMBER_HI "\n  movw " R_RECORD_ROW ", " R_NUMBER "\n"
    "  rcall .Lu_mark\n"
    "  movw " R_X_LO ", " R_ROW "\n  movw " R_DATA_LEFT ", " R_ROW_BYTES "\n  rjmp 2f\n"
    "1:st X+, " R_ZERO "\n"
    "2:sbiw " R_DATA_LEFT ", 1\n  brcc 1b\n"
    "  ldi " R_RESULT ", 1\n"
    /* The stack as it was (the literal table dropped, IO_SREG's I bit kept while SP changes), the
       registers the compiler keeps, and RAMPZ 0, as the compiler expects it. */
    ".Lu_exit:\n"
    "  clr " R_RESULT_HI "\n"
    U_FAR("  out " IO_RAMPZ ", " R_ZERO "\n")
    "  in " R_TMP ", " IO_SREG "\n  cli\n  out " IO_SPH ", " R_TABLE_HI "\n  out " IO_SREG ", " R_TMP "\n"
    "  out " IO_SPL ", " R_TABLE "\n"
    "  pop r29\n  pop r28\n  pop r17\n  pop r16\n  pop r15\n  pop r14\n  pop r13\n  pop r12\n"
    "  pop r11\n  pop r10\n  pop r9\n  pop r8\n  pop r7\n  pop r6\n  pop r5\n  pop r4\n"
    "  pop r3\n  pop r2\n  ret\n");
}

#if defined(__AVR_HAVE_JMP_CALL__)
#define U_JUMP "jmp"
#else
#define U_JUMP "rjmp"
#endif
/* The array's description to Z and T set, then into bmp2epd_unpack_row past its first
   instruction, which clears T. */
__attribute__((naked, noinline, used)) int bmp2epd_read_row_r(
    bmp2epd_cursor *cursor U_IN_REGISTER, unsigned int y U_IN_REGISTER,
    unsigned char *row U_IN_REGISTER, const bmp2epd_array *array U_IN_REGISTER) {
  __asm__ volatile("  movw " R_Z_LO ", " R_ARG_READ_ARRAY "\n  set\n  " U_JUMP " bmp2epd_unpack_row + 2\n");
}

#endif
