# Builds the four programs for this machine from the source tree, in a folder of the web
# build, for the page's test to compare with:
#   cmake -DSOURCE=<source tree> -DBINARY=<folder> -P native_programs.cmake
# A cross build's compilers and settings stay out of it: it takes the machine's own.
cmake_minimum_required(VERSION 3.21)
foreach(variable CC CXX CFLAGS CXXFLAGS LDFLAGS EMSDK EM_CONFIG)
  unset(ENV{${variable}})
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" -DCMAKE_BUILD_TYPE=Release
                        -DBMP2EPD_TESTS=OFF -DBMP2EPD_INSTALL=OFF
                RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "The programs for this machine could not be configured")
endif()
include(ProcessorCount)
ProcessorCount(jobs)
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY}" --parallel ${jobs} --target bmp2epd
                        bmp2epd-prepare bmp2epd-layout bmp2epd-preview
                RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "The programs for this machine could not be built")
endif()
