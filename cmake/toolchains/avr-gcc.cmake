# Cross-compiles a firmware for an 8-bit AVR with avr-gcc and avr-libc (Debian: gcc-avr avr-libc):
#   cmake -S . -B build-avr --toolchain <this file> -DAVR_MCU=atmega2560
# AVR_MCU is the chip as avr-gcc's -mmcu names it: atmega328p (an Uno, the default) or
# atmega2560 (a Mega). AVR_F_CPU, its clock in Hz, is defined as F_CPU for avr-libc's delays.
# The build host's programs are found on the PATH (bmp2epd among them), and packages both on the
# host (bmp2epd's) and in any CMAKE_FIND_ROOT_PATH; libraries and headers only in the latter.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR avr)
set(AVR_MCU atmega328p CACHE STRING "The AVR, as avr-gcc's -mmcu names it")
set(AVR_F_CPU 16000000 CACHE STRING "The AVR's clock in Hz, defined as F_CPU")
# A toolchain file is read again for each check that CMake compiles: these reach those too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES AVR_MCU AVR_F_CPU)

set(CMAKE_C_COMPILER avr-gcc)
set(CMAKE_CXX_COMPILER avr-g++)
# Built for size whatever the build type gives besides: flash is small.
set(CMAKE_C_FLAGS_INIT "-mmcu=${AVR_MCU} -DF_CPU=${AVR_F_CPU}UL -Os")
set(CMAKE_CXX_FLAGS_INIT "-mmcu=${AVR_MCU} -DF_CPU=${AVR_F_CPU}UL -Os -fno-exceptions -fno-rtti")
# Only what the firmware calls is kept.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-mmcu=${AVR_MCU} -Wl,--gc-sections")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
