# A Cortex-M3 with arm-none-eabi-gcc and newlib, whose printf reaches qemu-system-arm's console
# through semihosting; programs and packages of the build host are found only where they are
# named (bmp2epd_DIR).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_FLAGS_INIT "-mcpu=cortex-m3 -mthumb -Os")
set(CMAKE_CXX_FLAGS_INIT "-mcpu=cortex-m3 -mthumb -Os -fno-exceptions -fno-rtti")
# The start-up code is startup_arm.c; newlib's system calls come from librdimon, which passes them
# to the debugger, here qemu, by semihosting. Both are named in one group, as libc calls back into
# librdimon.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-mcpu=cortex-m3 -mthumb -nostartfiles -nodefaultlibs -T${CMAKE_CURRENT_LIST_DIR}/arm.ld")
set(CMAKE_C_STANDARD_LIBRARIES "-Wl,--start-group -lc -lrdimon -lgcc -Wl,--end-group")
set(CMAKE_CXX_STANDARD_LIBRARIES "-Wl,--start-group -lstdc++ -lm -lc -lrdimon -lgcc -Wl,--end-group")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
