# bmp2epd_add_picture(<target> <name> <picture>
#                     [SIZE <width>x<height>] [FIT] [ROTATE 0|90|180|270] [DITHER ON|OFF]
#                     [PREVIEW]
#                     [LAYOUT bwr|bw|grey4 [INK 0|1] [MID checker|white|black]
#                                          [RED black|dark-grey|white] [PAD <n>]])
#
# Converts the picture with bmp2epd at build time, again whenever the picture, an option, a tool
# or the palette changes, and adds to <target>:
#   - a translation unit that defines the planes and the functions that read them;
#   - <name>.h, for C and C++: the picture's sizes as <NAME>_WIDTH_PIXELS,
#     <NAME>_HEIGHT_PIXELS, <NAME>_WIDTH_GREY_BYTES and <NAME>_WIDTH_RED_BYTES, the functions
#     <name>_grey_at, <name>_red_at, <name>_read_grey_row and <name>_read_red_row, which read the
#     planes right on every target and wherever the linker puts them, and the arrays
#     <name>_grey_2bpp and <name>_red_1bpp where a plane is one array on the target.
# A picture that is not a 24-bit BMP (PNG, JPEG, GIF, a BMP of another depth), or one given
# ROTATE, DITHER or FIT, is first prepared with ImageMagick as README says: transparency laid on
# white, turned clockwise by ROTATE, fitted and cut to SIZE, and mapped onto the panel's four
# colours, dithered with DITHER ON. SIZE is the panel's: a 24-bit BMP taken as it is must have
# that size. PREVIEW writes <name>-preview.bmp beside the header with bmp2epd-preview. LAYOUT
# adds the arrays of bmp2epd-layout's layout, named <name>_<layout>_..., with its options.
# The tools are the imported executables bmp2epd::bmp2epd, bmp2epd::bmp2epd-preview and
# bmp2epd::bmp2epd-layout: from the installed package, or the ones that a source tree of bmp2epd
# builds.

# The function keeps the policies of this file, whatever its caller's: it was written for these.
cmake_policy(PUSH)
cmake_policy(VERSION 3.21...3.28)

# Where the panel's palette is, for every caller's folder.
set_property(GLOBAL PROPERTY BMP2EPD_DATA_DIR "${BMP2EPD_DATA_DIR}")

# Whether the file is a 24-bit BMP, from its mark and its bit count.
function(_bmp2epd_is_24_bit_bmp file result)
  file(READ "${file}" head LIMIT 30 HEX)
  string(LENGTH "${head}" length)
  set(bit_count "")
  if(length EQUAL 60)
    string(SUBSTRING "${head}" 56 4 bit_count)  # biBitCount, the 29th and 30th bytes
  endif()
  if(head MATCHES "^424d" AND bit_count STREQUAL "1800")
    set(${result} ON PARENT_SCOPE)
  else()
    set(${result} OFF PARENT_SCOPE)
  endif()
endfunction()

function(bmp2epd_add_picture target name picture)
  # A refusal is one line at the call; the blank before it keeps CMake from breaking the line.
  set(refusal " bmp2epd_add_picture: ")
  cmake_parse_arguments(PARSE_ARGV 3 opt "FIT;PREVIEW" "SIZE;ROTATE;DITHER;LAYOUT;INK;MID;RED;PAD"
                        "")
  if(opt_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${refusal}unknown arguments: ${opt_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET "${target}")
    message(FATAL_ERROR "${refusal}no target named \"${target}\"")
  endif()
  # The name becomes part of C identifiers and of file names.
  if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "${refusal}\"${name}\" is not a C identifier")
  endif()
  # The longest file made of it is <name>-preview.bmp; file systems take 255 bytes a name.
  string(LENGTH "${name}" name_length)
  if(name_length GREATER 243)
    message(FATAL_ERROR "${refusal}the name \"${name}\" has ${name_length} characters, too many "
                        "for a file name (at most 243)")
  endif()
  # A build rule cannot carry a ";" (CMake's list separator) or a line end in a path.
  if(picture MATCHES "[;\n\r]")
    message(FATAL_ERROR "${refusal}the path \"${picture}\" holds a \";\" or a line end, which a "
                        "build rule cannot carry: rename the picture or its folder")
  endif()
  cmake_path(ABSOLUTE_PATH picture BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
             OUTPUT_VARIABLE picture)
  if(NOT EXISTS "${picture}" OR IS_DIRECTORY "${picture}")
    message(FATAL_ERROR "${refusal}no picture at \"${picture}\"")
  endif()

  # Names are taken per target, and names that differ only in case would share their macros and
  # include guard.
  string(TOUPPER "${name}" upper)
  get_property(taken TARGET "${target}" PROPERTY BMP2EPD_PICTURE_NAMES)
  foreach(other IN LISTS taken)
    string(TOUPPER "${other}" other_upper)
    if(other STREQUAL name)
      message(FATAL_ERROR "${refusal}target ${target} has a picture named \"${name}\" already")
    elseif(other_upper STREQUAL upper)
      message(FATAL_ERROR "${refusal}the names \"${other}\" and \"${name}\" of target ${target} "
                          "differ only in case, so they would share their macros and "
                          "include guard")
    endif()
  endforeach()
  set_property(TARGET "${target}" APPEND PROPERTY BMP2EPD_PICTURE_NAMES "${name}")

  # The options, each checked with the line that names it.
  if(DEFINED opt_SIZE AND NOT opt_SIZE MATCHES "^[1-9][0-9]*x[1-9][0-9]*$")
    message(FATAL_ERROR "${refusal}SIZE ${opt_SIZE} is not <width>x<height>, such as 296x128")
  endif()
  if(DEFINED opt_ROTATE AND NOT opt_ROTATE MATCHES "^(0|90|180|270)$")
    message(FATAL_ERROR "${refusal}ROTATE ${opt_ROTATE} is not 0, 90, 180 or 270")
  endif()
  if(DEFINED opt_DITHER AND NOT opt_DITHER MATCHES "^(ON|OFF)$")
    message(FATAL_ERROR "${refusal}DITHER ${opt_DITHER} is not ON or OFF")
  endif()
  if(opt_FIT AND NOT DEFINED opt_SIZE)
    message(FATAL_ERROR "${refusal}FIT fits the picture to SIZE, which is not given")
  endif()
  set(layout_options "")
  if(DEFINED opt_LAYOUT)
    if(NOT opt_LAYOUT MATCHES "^(bwr|bw|grey4)$")
      message(FATAL_ERROR "${refusal}LAYOUT ${opt_LAYOUT} is not bwr, bw or grey4")
    endif()
    foreach(option INK MID RED PAD)
      if(DEFINED opt_${option})
        string(TOLOWER "${option}" flag)
        list(APPEND layout_options "--${flag}" "${opt_${option}}")
      endif()
    endforeach()
    if(NOT TARGET bmp2epd::bmp2epd-layout)
      message(FATAL_ERROR "${refusal}LAYOUT needs bmp2epd-layout, which this bmp2epd was built "
                          "without (CLI11)")
    endif()
  else()
    foreach(option INK MID RED PAD)
      if(DEFINED opt_${option})
        message(FATAL_ERROR "${refusal}${option} is an option of LAYOUT, which is not given")
      endif()
    endforeach()
  endif()
  if(NOT TARGET bmp2epd::bmp2epd)
    message(FATAL_ERROR "${refusal}bmp2epd::bmp2epd is not known; find_package(bmp2epd) or add "
                        "bmp2epd's source tree first")
  endif()

  # A 24-bit BMP goes to bmp2epd as it is, unless it is to be turned, mapped or fitted.
  _bmp2epd_is_24_bit_bmp("${picture}" is_24_bit_bmp)
  set(prepare OFF)
  if(NOT is_24_bit_bmp OR opt_FIT OR DEFINED opt_DITHER OR (DEFINED opt_ROTATE AND
                                                            NOT opt_ROTATE EQUAL 0))
    set(prepare ON)
    # ImageMagick, found once: magick (7), else convert (6), which on Windows is a system tool
    # of another kind and is not taken. BMP2EPD_IMAGEMAGICK_PATH, where set, is the only folder
    # searched.
    set(names magick)
    if(NOT CMAKE_HOST_WIN32)
      list(APPEND names convert)
    endif()
    if(BMP2EPD_IMAGEMAGICK_PATH)
      find_program(BMP2EPD_MAGICK NAMES ${names} PATHS ${BMP2EPD_IMAGEMAGICK_PATH} NO_DEFAULT_PATH)
    else()
      find_program(BMP2EPD_MAGICK NAMES ${names})
    endif()
    if(NOT BMP2EPD_MAGICK)
      message(FATAL_ERROR "${refusal}preparing ${picture} needs ImageMagick (magick or convert), "
                          "which is not installed: apt-get install imagemagick, or set "
                          "BMP2EPD_MAGICK")
    endif()
  endif()

  # The unit is C where the project has C, and C++ otherwise: the header gives every name C
  # linkage either way.
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  if("C" IN_LIST languages)
    set(unit_suffix c)
  else()
    set(unit_suffix cpp)
  endif()
  # A folder for each target: two targets may both have a picture of a name.
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/bmp2epd/${target}")
  set(planes "${folder}/${name}.planes")
  set(header "${folder}/${name}.h")
  set(unit "${folder}/${name}.${unit_suffix}")
  set(options_file "${folder}/${name}.options")
  set(status "${folder}/${name}.status")
  set(package_dir "${CMAKE_CURRENT_FUNCTION_LIST_DIR}")
  set(script "${package_dir}/bmp2epd_convert_picture.cmake")

  set(tools "-DBMP2EPD=$<TARGET_FILE:bmp2epd::bmp2epd>")
  set(depends "${picture}" "$<TARGET_FILE:bmp2epd::bmp2epd>" "${script}" "${options_file}"
              "${package_dir}/bmp2epd_picture.h.in" "${package_dir}/bmp2epd_picture.c.in")
  set(byproducts "${header}" "${status}")
  set(palette "")
  if(prepare)
    get_property(data_dir GLOBAL PROPERTY BMP2EPD_DATA_DIR)
    set(palette "${data_dir}/panel-palette.ppm")
    list(APPEND depends "${palette}")
    list(APPEND byproducts "${folder}/${name}.bmp")
  endif()
  if(opt_PREVIEW)
    list(APPEND tools "-DBMP2EPD_PREVIEW=$<TARGET_FILE:bmp2epd::bmp2epd-preview>")
    list(APPEND depends "$<TARGET_FILE:bmp2epd::bmp2epd-preview>")
    list(APPEND byproducts "${folder}/${name}-preview.bmp")
  endif()
  if(DEFINED opt_LAYOUT)
    list(APPEND tools "-DBMP2EPD_LAYOUT=$<TARGET_FILE:bmp2epd::bmp2epd-layout>")
    list(APPEND depends "$<TARGET_FILE:bmp2epd::bmp2epd-layout>")
    list(APPEND byproducts "${folder}/${name}_${opt_LAYOUT}.h")
  endif()

  # What the conversion depends on besides its files: a change of an option converts again.
  string(JOIN "\n" options "picture=${picture}" "size=${opt_SIZE}" "fit=${opt_FIT}"
         "rotate=${opt_ROTATE}" "dither=${opt_DITHER}" "prepare=${prepare}"
         "magick=${BMP2EPD_MAGICK}" "preview=${opt_PREVIEW}" "layout=${opt_LAYOUT}"
         "layout_options=${layout_options}" "")
  # Written only where it changes, so that an unchanged option converts nothing again.
  file(WRITE "${options_file}.new" "${options}")
  file(COPY_FILE "${options_file}.new" "${options_file}" ONLY_IF_DIFFERENT)
  file(REMOVE "${options_file}.new")

  string(JOIN "|" layout_options_argument ${layout_options})
  add_custom_command(
    OUTPUT "${unit}" "${planes}"
    BYPRODUCTS ${byproducts}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}"
    COMMAND "${CMAKE_COMMAND}" ${tools} "-DNAME=${name}" "-DPICTURE=${picture}"
            "-DFOLDER=${folder}" "-DUNIT=${unit}" "-DSTATUS=${status}" "-DPREPARE=${prepare}"
            "-DMAGICK=${BMP2EPD_MAGICK}" "-DPALETTE=${palette}" "-DSIZE=${opt_SIZE}"
            "-DFIT=${opt_FIT}" "-DROTATE=${opt_ROTATE}" "-DDITHER=${opt_DITHER}"
            "-DLAYOUT=${opt_LAYOUT}" "-DLAYOUT_OPTIONS=${layout_options_argument}"
            -P "${script}"
    # The script says what went wrong in a line of its own; this fails the build after it.
    COMMAND "${CMAKE_COMMAND}" -E compare_files --ignore-eol "${package_dir}/bmp2epd_ok.txt"
            "${status}"
    DEPENDS ${depends}
    COMMENT "Converting ${picture} into the planes of ${name}"
    VERBATIM)
  # The header must exist before any of the target's own files that include it compile. A name
  # of the target's and the picture's, with a "." between them, which neither may hold.
  add_custom_target("bmp2epd.${target}.${name}" DEPENDS "${unit}" "${planes}")
  add_dependencies("${target}" "bmp2epd.${target}.${name}")
  target_sources("${target}" PRIVATE "${unit}" "${header}")
  # The files are made here, and the target may be another folder's (CMP0118).
  set_source_files_properties("${unit}" "${header}" TARGET_DIRECTORY "${target}"
                              PROPERTIES GENERATED TRUE)
  target_include_directories("${target}" PUBLIC "$<BUILD_INTERFACE:${folder}>")
endfunction()

cmake_policy(POP)
