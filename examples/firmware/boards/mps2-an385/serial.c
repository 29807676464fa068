/* The MPS2 AN385 board (a Cortex-M3) as qemu-system-arm emulates it: its first UART, and the end
   of the program through semihosting, which ends qemu when it is started with -semihosting. On
   a board of your own, use its UART and stop in a loop instead. */
#include "show_rows.h"

#define UART0_DATA (*(volatile unsigned int *)0x40004000u)
#define UART0_STATE (*(volatile unsigned int *)0x40004004u)
#define UART0_CTRL (*(volatile unsigned int *)0x40004008u)
#define UART0_BAUDDIV (*(volatile unsigned int *)0x40004010u)
#define UART_TX_FULL 1u
#define UART_TX_ENABLE 1u
#define CLOCK_HZ 25000000u

void serial_start(void) {
  UART0_BAUDDIV = CLOCK_HZ / 115200u;
  UART0_CTRL = UART_TX_ENABLE;
}

void serial_put(char c) {
  while (UART0_STATE & UART_TX_FULL) {
  }
  UART0_DATA = (unsigned char)c;
}

void serial_end(void) {
  /* SYS_EXIT with ADP_Stopped_ApplicationExit. */
  register unsigned int operation __asm__("r0") = 0x18u;
  register unsigned int reason __asm__("r1") = 0x20026u;
  __asm__ volatile("bkpt 0xab" : : "r"(operation), "r"(reason) : "memory");
  for (;;) {
  }
}
