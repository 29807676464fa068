/* What a Cortex-M3 board without start-up code of its own needs to run main: a vector table and
 * a reset handler that copies .data, clears .bss, runs the constructors and opens semihosting's
 * console. */
#include <stdlib.h>
#include <string.h>

extern unsigned char _sidata[], _sdata[], _edata[], _sbss[], _ebss[], _estack[];
extern int main(void);
extern void initialise_monitor_handles(void);
extern void __libc_init_array(void);

/* The C library's constructors and destructors call these around their tables; without start
   files they have nothing to do. */
void _init(void) {}
void _fini(void) {}

void Reset_Handler(void) {
  memcpy(_sdata, _sidata, (size_t)(_edata - _sdata));
  memset(_sbss, 0, (size_t)(_ebss - _sbss));
  __libc_init_array();
  initialise_monitor_handles();
  exit(main());
}

static void stopped(void) {
  for (;;) {
  }
}

__attribute__((section(".isr_vector"), used)) void (*const vectors[])(void) = {
    (void (*)(void))_estack, Reset_Handler, stopped, stopped, stopped, stopped, stopped,
};
