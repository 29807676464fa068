# Cross-compiles a firmware for an ARM Cortex-M with arm-none-eabi-gcc and newlib (Debian:
# gcc-arm-none-eabi libnewlib-arm-none-eabi):
#   cmake -S . -B build-arm --toolchain <this file> -DARM_CPU=cortex-m4
# ARM_CPU is the core as -mcpu names it (cortex-m3 by default); ARM_FLAGS adds what the chip
# needs besides, such as "-mfloat-abi=hard -mfpu=fpv4-sp-d16". The start-up code, the linker
# script (-T) and the choice of newlib's small C library and its stubs of the system calls are
# the firmware's own, given in its CMakeLists.txt.
# The build host's programs are found on the PATH (bmp2epd among them), and packages both on the
# host (bmp2epd's) and in any CMAKE_FIND_ROOT_PATH; libraries and headers only in the latter.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ARM_CPU cortex-m3 CACHE STRING "The Cortex-M core, as -mcpu names it")
set(ARM_FLAGS "" CACHE STRING "More flags of the chip, for compiling and linking")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ARM_CPU ARM_FLAGS)

set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
# A check that CMake compiles links nothing: a firmware without its start-up code cannot link.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Built for size whatever the build type gives besides: flash is small.
set(CMAKE_C_FLAGS_INIT "-mcpu=${ARM_CPU} -mthumb ${ARM_FLAGS} -Os")
set(CMAKE_CXX_FLAGS_INIT "-mcpu=${ARM_CPU} -mthumb ${ARM_FLAGS} -Os -fno-exceptions -fno-rtti")
set(CMAKE_ASM_FLAGS_INIT "-mcpu=${ARM_CPU} -mthumb ${ARM_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-mcpu=${ARM_CPU} -mthumb ${ARM_FLAGS} -Wl,--gc-sections")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
