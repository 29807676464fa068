# Run at build time by bmp2epd_add_picture: reads the sizes from bmp2epd's output (PLANES)
# and writes the header (HEADER) and the translation unit (UNIT) of the picture NAME.
file(READ "${PLANES}" text)
string(TOUPPER "${NAME}" upper)
foreach(macro HEIGHT_PIXELS WIDTH_PIXELS WIDTH_GREY_BYTES WIDTH_RED_BYTES)
  if(NOT text MATCHES "#define ${macro} +\\(([0-9]+)\\)")
    message(FATAL_ERROR "${PLANES}: no #define ${macro}")
  endif()
  set(${macro} "${CMAKE_MATCH_1}")
endforeach()
math(EXPR grey_size "${WIDTH_GREY_BYTES} * ${HEIGHT_PIXELS}")
math(EXPR red_size "${WIDTH_RED_BYTES} * ${HEIGHT_PIXELS}")
cmake_path(GET PLANES FILENAME planes_file)
cmake_path(GET HEADER FILENAME header_file)

file(WRITE "${HEADER}" "\
/* The planes of the picture \"${NAME}\", converted by bmp2epd. Generated: do not edit. */
#ifndef BMP2EPD_PICTURE_${upper}_H
#define BMP2EPD_PICTURE_${upper}_H

#define ${upper}_HEIGHT_PIXELS ${HEIGHT_PIXELS}
#define ${upper}_WIDTH_PIXELS ${WIDTH_PIXELS}
#define ${upper}_WIDTH_GREY_BYTES ${WIDTH_GREY_BYTES}
#define ${upper}_WIDTH_RED_BYTES ${WIDTH_RED_BYTES}

#ifdef __cplusplus
extern \"C\" {
#endif

/* In flash on AVR: read them with pgm_read_byte. Rows top first, the leftmost pixel in the
   most significant bits. */
extern const unsigned char ${NAME}_grey_2bpp[${grey_size}];
extern const unsigned char ${NAME}_red_1bpp[${red_size}];

#ifdef __cplusplus
}
#endif

#endif
")

file(WRITE "${UNIT}" "\
/* The planes of the picture \"${NAME}\", converted by bmp2epd. Generated: do not edit. */
#include \"${header_file}\"

#if defined(__AVR__)
#include <avr/pgmspace.h>
#elif !defined(PROGMEM)
#define PROGMEM
#endif

#define Grey_2BPP ${NAME}_grey_2bpp
#define Red_1BPP ${NAME}_red_1bpp
#include \"${planes_file}\"
")
