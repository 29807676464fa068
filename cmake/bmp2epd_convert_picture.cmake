# Run at build time by bmp2epd_add_picture for the picture NAME (PICTURE), in FOLDER. It runs the
# tools and writes nothing of its own: bmp2epd-prepare (BMP2EPD_PREPARE) where the picture must
# be prepared, for the planes' panel PANEL in the colours PALETTE and for each of LAYOUTS whose
# panel or colours (LAYOUT_PALETTE_<layout>) differ, bmp2epd (BMP2EPD) for each preparation,
# bmp2epd-layout (BMP2EPD_LAYOUT) for the unit and header of the planes and of each layout (their
# rows compressed where COMPRESS is on), and bmp2epd-preview (BMP2EPD_PREVIEW) where it is given.
# STATUS says "ok" at the end; before that, a failure is one line on the console.
cmake_minimum_required(VERSION 3.21)
include("${CMAKE_CURRENT_LIST_DIR}/bmp2epd_picture_kind.cmake")

set(planes "${FOLDER}/${NAME}.planes")
string(REPLACE "|" ";" layouts "${LAYOUTS}")
set(units "${FOLDER}/${NAME}.${UNIT_SUFFIX}")
foreach(kind IN LISTS layouts)
  list(APPEND units "${FOLDER}/${NAME}_${kind}.${UNIT_SUFFIX}")
endforeach()
file(REMOVE "${STATUS}")

# A failed conversion leaves no unit and no status, so that every build tool converts again next
# time.
macro(fail)
  string(JOIN "" line ${ARGN})
  message(NOTICE "bmp2epd_add_picture: ${line}")
  file(REMOVE ${units} "${STATUS}")
  return()
endmacro()

# What a program printed, without its progress and usage lines: its error lines, as one line.
function(error_lines output result)
  string(REPLACE "\r" "" output "${output}")
  string(REGEX REPLACE "\nUsage:\n.*" "" output "\n${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(errors "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(Reading |biWidth|biHeight|biBitCount|Opened |Wrote |Kept |Drawn as |Warning: |Its rows are read )"
       OR line MATCHES "^A [a-z0-9]+ layout file" OR line STREQUAL "")
      continue()
    endif()
    string(STRIP "${line}" line)
    string(REGEX REPLACE "^Error: " "" line "${line}")
    # The build's options are CMake's, not the command line's.
    string(REPLACE " (--help shows the options)" "" line "${line}")
    list(APPEND errors "${line}")
  endforeach()
  string(JOIN " " joined ${errors})
  set(${result} "${joined}" PARENT_SCOPE)
endfunction()

# Runs a tool; where it fails, the build fails with what it said, after what. A warning it gives
# is shown either way.
macro(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  string(REGEX MATCHALL "Warning: [^\n]*" warnings "${output}")
  foreach(warning IN LISTS warnings)
    string(REPLACE "${copy}" "${PICTURE}" warning "${warning}")
    message(NOTICE "bmp2epd_add_picture: ${what}: ${warning}")
  endforeach()
  if(NOT result EQUAL 0)
    error_lines("${output}" errors)
    # The tools read the copy; the line names the picture that the project gave.
    string(REPLACE "${copy}" "${PICTURE}" errors "${errors}")
    fail("${what}: ${errors}")
  endif()
endmacro()

# What a unit takes in flash, as bmp2epd-layout says it: "badge: 296 x 128 pixels in the planes
# layout: badge_grey_2bpp 9472 bytes, badge_red_1bpp 4736 bytes."
function(show_flash output name)
  string(REPLACE "\r" "" output "${output}")
  set(said "\n(Wrote|Kept) \"[^\n]*\"(, whose text is the same)?: ([0-9]+ x [0-9]+ pixels [^\n]*)")
  if("\n${output}" MATCHES "${said}")
    message(NOTICE "bmp2epd_add_picture: ${name}: ${CMAKE_MATCH_3}")
  endif()
endfunction()

# Every tool reads the same bytes: a copy of the picture as it was when the conversion began.
# A picture that changes meanwhile fails the build, which then converts it again.
set(copy "${FOLDER}/${NAME}.picture")
file(SHA256 "${PICTURE}" picture_hash)
file(COPY_FILE "${PICTURE}" "${copy}" RESULT copied)
if(NOT copied EQUAL 0)
  fail("${PICTURE} cannot be read: ${copied}")
endif()

# Prepared where an option asks for it, or where the picture, as it is now, is not a 24-bit BMP.
bmp2epd_picture_is_24_bit_bmp("${copy}" is_24_bit_bmp)
set(prepare OFF)
if(NOT is_24_bit_bmp OR FIT OR CONTAIN OR NOT DITHER STREQUAL "" OR
   (ROTATE AND NOT ROTATE EQUAL 0))
  set(prepare ON)
endif()

if(prepare AND NOT BMP2EPD_PREPARE)
  fail("preparing ${PICTURE} needs bmp2epd-prepare, which this bmp2epd is built without")
endif()

# The planes of the picture for a panel, in <stem>.planes: turned clockwise, filled or fitted to
# the panel, transparency on white, in the panel's colours, dithered or not, as a 24-bit BMP in
# <stem>.bmp, where it is prepared; what is the planes of what for which panel, the build's output
# says.
function(convert_for panel palette stem what)
  set(bmp "${copy}")
  if(prepare)
    set(bmp "${FOLDER}/${stem}.bmp")
    set(arguments --for "${panel}")
    if(palette)
      list(APPEND arguments --palette "${palette}")
    endif()
    if(ROTATE)
      list(APPEND arguments --rotate "${ROTATE}")
    endif()
    if(SIZE)
      list(APPEND arguments --size "${SIZE}")
    endif()
    if(CONTAIN)
      list(APPEND arguments --contain)
    endif()
    if(DITHER)
      list(APPEND arguments --dither "${DITHER}")
    endif()
    run("${PICTURE}" "${BMP2EPD_PREPARE}" ${arguments} "${copy}" "${bmp}")
    message(NOTICE "bmp2epd_add_picture: ${what} of ${NAME}, prepared for the ${panel} panel: "
                   "${bmp}")
  endif()
  run("${PICTURE}" "${BMP2EPD}" "${bmp}" "${FOLDER}/${stem}.planes")
  set(failed OFF PARENT_SCOPE)
endfunction()

# A function returns from itself alone: a failure inside it is passed on.
set(failed ON)
convert_for("${PANEL}" "${PALETTE}" "${NAME}" "the planes")
if(failed)
  return()
endif()
# Each layout's planes: the picture's own where its panel shows them as they are.
foreach(kind IN LISTS layouts)
  set(planes_${kind} "${planes}")
  if(prepare AND NOT (kind STREQUAL PANEL AND LAYOUT_PALETTE_${kind} STREQUAL PALETTE))
    set(failed ON)
    convert_for("${kind}" "${LAYOUT_PALETTE_${kind}}" "${NAME}_${kind}" "the ${kind} layout")
    if(failed)
      return()
    endif()
    set(planes_${kind} "${FOLDER}/${NAME}_${kind}.planes")
  endif()
endforeach()

set(size_option "")
if(SIZE)
  set(size_option --size "${SIZE}")
endif()
set(includes "")
set(compress "")
if(COMPRESS)
  set(compress --compress)
endif()
foreach(kind IN LISTS layouts)
  list(APPEND includes --include "${NAME}_${kind}.h")
endforeach()
run("${PICTURE}" "${BMP2EPD_LAYOUT}" ${size_option} --name "${NAME}" --header "${FOLDER}/${NAME}.h"
    --link-prefix "${LINK_PREFIX}" ${compress} ${includes} planes "${planes}"
    "${FOLDER}/${NAME}.${UNIT_SUFFIX}")
show_flash("${output}" "${NAME}")
foreach(kind IN LISTS layouts)
  string(REPLACE "|" ";" options "${LAYOUT_OPTIONS_${kind}}")
  run("the ${kind} layout of ${PICTURE}" "${BMP2EPD_LAYOUT}" ${options} --name "${NAME}_${kind}"
      --header "${FOLDER}/${NAME}_${kind}.h" --link-prefix "${LINK_PREFIX}" ${compress} ${kind}
      "${planes_${kind}}" "${FOLDER}/${NAME}_${kind}.${UNIT_SUFFIX}")
  show_flash("${output}" "${NAME}_${kind}")
endforeach()

# The previews: of the planes, and of each layout as its panel shows it, from the layout in one
# file; the build's output names each.
if(BMP2EPD_PREVIEW)
  set(panel_options --for "${PANEL}")
  if(PALETTE)
    list(APPEND panel_options --palette "${PALETTE}")
  endif()
  run("the preview of ${PICTURE}" "${BMP2EPD_PREVIEW}" ${panel_options} "${planes}"
      "${FOLDER}/${NAME}-preview.${PREVIEW_SUFFIX}")
  message(NOTICE "bmp2epd_add_picture: the preview of ${NAME}: "
                 "${FOLDER}/${NAME}-preview.${PREVIEW_SUFFIX}")
  foreach(kind IN LISTS layouts)
    string(REPLACE "|" ";" options "${LAYOUT_OPTIONS_${kind}}")
    set(one_file "${FOLDER}/${NAME}_${kind}.layout")
    run("the ${kind} layout of ${PICTURE}" "${BMP2EPD_LAYOUT}" ${options} --name "${NAME}_${kind}"
        ${kind} "${planes_${kind}}" "${one_file}")
    set(palette_option "")
    if(LAYOUT_PALETTE_${kind})
      set(palette_option --palette "${LAYOUT_PALETTE_${kind}}")
    endif()
    run("the preview of the ${kind} layout of ${PICTURE}" "${BMP2EPD_PREVIEW}" ${palette_option}
        "${one_file}" "${FOLDER}/${NAME}_${kind}-preview.${PREVIEW_SUFFIX}")
    message(NOTICE "bmp2epd_add_picture: the preview of ${NAME}'s ${kind} layout, as its panel "
                   "shows it: ${FOLDER}/${NAME}_${kind}-preview.${PREVIEW_SUFFIX}")
  endforeach()
endif()

file(SHA256 "${PICTURE}" hash_at_end)
if(NOT hash_at_end STREQUAL picture_hash)
  fail("${PICTURE} changed while it was converted: build again")
endif()
file(WRITE "${STATUS}" "ok\n")
