# bmp2epd_add_picture(<target> <name> <picture.bmp>)
#
# Converts the picture with bmp2epd at build time, again whenever the picture or the tool
# changes, and adds to <target>:
#   - a translation unit that defines the planes as <name>_grey_2bpp and <name>_red_1bpp,
#     PROGMEM as bmp2epd writes them, with <avr/pgmspace.h> on AVR and PROGMEM empty
#     elsewhere where the target has none, so that it compiles on its own;
#   - <name>.h, for C and C++: the two arrays and the picture's sizes as <NAME>_WIDTH_PIXELS,
#     <NAME>_HEIGHT_PIXELS, <NAME>_WIDTH_GREY_BYTES and <NAME>_WIDTH_RED_BYTES.
# The tool is the imported executable bmp2epd::bmp2epd: from the installed package, or the
# one that a source tree of bmp2epd builds.

function(bmp2epd_add_picture target name picture)
  if(NOT TARGET "${target}")
    message(FATAL_ERROR "bmp2epd_add_picture: no target named \"${target}\"")
  endif()
  # The name becomes part of C identifiers and of a file name.
  if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "bmp2epd_add_picture: \"${name}\" is not a C identifier")
  endif()
  if(NOT TARGET bmp2epd::bmp2epd)
    message(FATAL_ERROR "bmp2epd_add_picture: bmp2epd::bmp2epd is not known; "
                        "find_package(bmp2epd) or add bmp2epd's source tree first")
  endif()
  cmake_path(ABSOLUTE_PATH picture BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
             OUTPUT_VARIABLE picture)

  # The unit is C where the project has C, and C++ otherwise: the header gives the arrays C
  # linkage either way.
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  if("C" IN_LIST languages)
    set(unit_suffix c)
  else()
    set(unit_suffix cpp)
  endif()
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/bmp2epd/${target}")
  set(planes "${folder}/${name}.planes")  # bmp2epd's own output, included by the unit
  set(header "${folder}/${name}.h")
  set(unit "${folder}/${name}.${unit_suffix}")
  set(wrap_script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/bmp2epd_wrap_picture.cmake")

  add_custom_command(
    OUTPUT "${planes}" "${header}" "${unit}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}"
    COMMAND bmp2epd::bmp2epd "${picture}" "${planes}"
    COMMAND "${CMAKE_COMMAND}" "-DNAME=${name}" "-DPLANES=${planes}" "-DHEADER=${header}"
            "-DUNIT=${unit}" -P "${wrap_script}"
    DEPENDS "${picture}" "$<TARGET_FILE:bmp2epd::bmp2epd>" "${wrap_script}"
    COMMENT "Converting ${picture} into the planes of ${name}"
    VERBATIM)
  # The header must exist before any of the target's own files that include it compile.
  add_custom_target("bmp2epd_${target}_${name}" DEPENDS "${planes}" "${header}" "${unit}")
  add_dependencies("${target}" "bmp2epd_${target}_${name}")
  target_sources("${target}" PRIVATE "${unit}" "${header}")
  target_include_directories("${target}" PUBLIC "$<BUILD_INTERFACE:${folder}>")
endfunction()
