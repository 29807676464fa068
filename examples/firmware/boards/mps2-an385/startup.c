/* What a Cortex-M3 needs to run main: a vector table and a reset handler that copies .data and
   clears .bss (link.ld places them). */
#include <string.h>

extern unsigned char _sidata[], _sdata[], _edata[], _sbss[], _ebss[], _estack[];
extern int main(void);

void Reset_Handler(void) {
  memcpy(_sdata, _sidata, (size_t)(_edata - _sdata));
  memset(_sbss, 0, (size_t)(_ebss - _sbss));
  main();
  for (;;) {
  }
}

static void stopped(void) {
  for (;;) {
  }
}

__attribute__((section(".isr_vector"), used)) void (*const vectors[])(void) = {
    (void (*)(void))_estack, Reset_Handler, stopped, stopped, stopped, stopped, stopped,
};
