# bmp2epd_add_picture(<target> <name> <picture>
#                     [SIZE <width>x<height>] [FIT | CONTAIN] [ROTATE 0|90|180|270]
#                     [DITHER none|floyd-steinberg|atkinson|ON|OFF]
#                     [PANEL planes|bwr|bw|grey4] [PALETTE <colours>]
#                     [PREVIEW [png|bmp|ON|OFF]] [COMPRESS [ON|OFF]]
#                     [LAYOUT bwr|bw|grey4 [INK 0|1] [MID checker|white|black]
#                                          [RED black|dark-grey|white] [PAD <n>]
#                                          [PALETTE <colours>]] ...)
#
# Converts the picture with bmp2epd at build time, again whenever the picture, an option or a
# tool changes, and adds to <target> the unit and the header <name>.h that bmp2epd-layout
# writes for the planes: the sizes <NAME>_WIDTH_PIXELS, <NAME>_HEIGHT_PIXELS,
# <NAME>_WIDTH_GREY_BYTES and <NAME>_WIDTH_RED_BYTES, and <name>_grey_at, <name>_red_at,
# <name>_read_grey_row and <name>_read_red_row, which read the planes right on every target.
# Each LAYOUT adds the picture in that display library layout under <name>_<layout>, with the
# options that follow it, in a unit and a header of its own that <name>.h includes.
# Whether a picture is prepared with bmp2epd-prepare is decided when it is converted: a picture
# that is not a 24-bit BMP, or one given ROTATE, DITHER, FIT or CONTAIN, is: filled to SIZE, the
# panel's (or with CONTAIN fitted inside it), and put into each panel's colours, once for the
# planes, in the colours of PANEL, or else of the one LAYOUT given (the planes' four where there
# are several or none), and once for each LAYOUT whose panel differs, in its own. PALETTE gives
# the colours that the panel really shows, "white=#e8e4d8,black=#262626,red=#b4302c", for
# dithering to aim at: given before any LAYOUT, for the planes' panel and every layout that has
# none of its own; given after a LAYOUT, for that layout's panel. DITHER ON is floyd-steinberg.
# PREVIEW writes <name>-preview.bmp (or .png) beside the header with bmp2epd-preview, what the
# planes' panel shows, and for each layout <name>_<layout>-preview.bmp, what its panel shows.
# COMPRESS compresses the rows of the planes and of every layout: the same row functions read
# them (the pixel functions are not there), and the target links bmp2epd_unpack, the decoder,
# which the project compiles once however many pictures it holds. FIT, CONTAIN, PREVIEW and
# COMPRESS may be followed by ON or OFF (or any CMake boolean), as from a variable.
# Each conversion says what each unit takes in flash.
# The tools are the imported executables bmp2epd::bmp2epd, bmp2epd::bmp2epd-preview,
# bmp2epd::bmp2epd-layout and bmp2epd::bmp2epd-prepare: from the installed package, or the ones
# that a source tree of bmp2epd builds. This file only runs them: what they write is theirs, and
# so is what they take. Configuring asks the installed tools with --check whether they take the
# options, and a wrong one stops it with the tool's verdict in this function's keywords; the
# tools of a source tree, which are not built yet, refuse it when the build runs them.

# The function keeps the policies of this file, whatever its caller's: it was written for these.
cmake_policy(PUSH)
cmake_policy(VERSION 3.21...3.28)

include("${CMAKE_CURRENT_LIST_DIR}/bmp2epd_picture_kind.cmake")

# The rules that the functions below check, set in the scope of the function that calls this: a
# variable of this file's own would not reach a caller in another directory, where bmp2epd is
# added with add_subdirectory.
macro(_bmp2epd_rules)
  # File systems take 255 bytes a file name.
  set(_bmp2epd_longest_file_name 255)
endmacro()

# ON or OFF for a CMake boolean of any usual spelling (ON, YES, TRUE, Y, 1 and their opposites, in
# any case), or empty.
function(_bmp2epd_boolean value result)
  string(TOUPPER "${value}" upper)
  set(answer "")
  if(upper MATCHES "^(ON|YES|TRUE|Y|1)$")
    set(answer ON)
  elseif(upper MATCHES "^(OFF|NO|FALSE|N|0)$")
    set(answer OFF)
  endif()
  set(${result} "${answer}" PARENT_SCOPE)
endfunction()

# The value given after a flag: a boolean, or for PREVIEW the kind of file, png or bmp (ON is bmp).
function(_bmp2epd_flag_value call flag value result)
  _bmp2epd_boolean("${value}" answer)
  string(TOLOWER "${value}" lower)
  if(flag STREQUAL "PREVIEW" AND lower MATCHES "^(png|bmp)$")
    set(answer "${lower}")
  elseif(flag STREQUAL "PREVIEW" AND answer STREQUAL "")
    message(FATAL_ERROR "${call}PREVIEW ${value} is not png, bmp, ON or OFF")
  elseif(answer STREQUAL "")
    message(FATAL_ERROR "${call}${flag} ${value} is not ON or OFF")
  endif()
  set(${result} "${answer}" PARENT_SCOPE)
endfunction()

# Takes a name of the target's C identifiers and files, or stops at the one it would meet.
# what says whose it is, for the line.
function(_bmp2epd_take_name call target name what)
  string(TOUPPER "${name}" upper)
  get_property(names TARGET "${target}" PROPERTY BMP2EPD_NAMES)
  get_property(owners TARGET "${target}" PROPERTY BMP2EPD_NAME_OWNERS)
  set(index 0)
  foreach(other IN LISTS names)
    list(GET owners ${index} owner)
    string(TOUPPER "${other}" other_upper)
    if(other STREQUAL name)
      if(owner STREQUAL what)
        message(FATAL_ERROR "${call}target ${target} has a ${what} already")
      endif()
      message(FATAL_ERROR "${call}the ${owner} and the ${what} of target ${target} would both be "
                          "named \"${name}\"")
    elseif(other_upper STREQUAL upper)
      message(FATAL_ERROR "${call}the ${owner} and the ${what} of target ${target} differ only "
                          "in case (\"${other}\", \"${name}\"), so they would share their macros "
                          "and include guard")
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set_property(TARGET "${target}" APPEND PROPERTY BMP2EPD_NAMES "${name}")
  set_property(TARGET "${target}" APPEND PROPERTY BMP2EPD_NAME_OWNERS "${what}")
endfunction()

# The path of a tool that can be run while configuring: an installed one, or one of a build
# folder that exports its tools; empty for one that a source tree of bmp2epd builds, which does
# not exist yet. That tool checks the options when it runs, in its own words.
function(_bmp2epd_runnable tool result)
  set(path "")
  get_target_property(imported bmp2epd::${tool} IMPORTED)
  if(imported)
    get_target_property(path bmp2epd::${tool} LOCATION)
    if(NOT path OR NOT EXISTS "${path}")
      set(path "")
    endif()
  endif()
  set(${result} "${path}" PARENT_SCOPE)
endfunction()

# The tool's line of refusal said with the keywords of this function: "--ink: 2 is not 0 or 1"
# as "INK 2 of LAYOUT bwr is not 0 or 1". keywords pairs each option with its keyword,
# "--ink=INK", or with nothing, "--name=", where the line says enough without it; where is
# " of LAYOUT bwr" or empty; arguments are the tool's, where each option's value is found.
function(_bmp2epd_in_keywords line keywords where arguments result)
  foreach(pair IN LISTS keywords)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 option)
    list(LENGTH pair count)
    set(keyword "")
    if(count GREATER 1)
      list(GET pair 1 keyword)
    endif()
    string(LENGTH "${option}: " prefix)
    string(SUBSTRING "${line}" 0 ${prefix} head)
    if(NOT head STREQUAL "${option}: ")
      continue()
    endif()
    string(SUBSTRING "${line}" ${prefix} -1 rest)
    if(keyword STREQUAL "")
      set(${result} "${rest}" PARENT_SCOPE)
      return()
    endif()
    list(FIND arguments "${option}" at)
    math(EXPR at "${at} + 1")
    list(GET arguments ${at} value)
    # The line goes on after the value, which it may quote.
    foreach(said "${value} " "\"${value}\" ")
      string(LENGTH "${said}" length)
      string(SUBSTRING "${rest}" 0 ${length} start)
      if(start STREQUAL said)
        string(SUBSTRING "${rest}" ${length} -1 after)
        set(${result} "${keyword} ${value}${where} ${after}" PARENT_SCOPE)
        return()
      endif()
    endforeach()
    set(${result} "${keyword} ${value}${where}: ${rest}" PARENT_SCOPE)
    return()
  endforeach()
  set(${result} "${line}" PARENT_SCOPE)
endfunction()

# Asks a tool with --check whether it takes the options that the build will give it, so that
# each rule of a name, a size or a layout's option has one home, the tool, and a wrong option
# stops configuring, not the build. Nothing where the tool cannot be run yet.
function(_bmp2epd_ask call tool keywords where)
  _bmp2epd_runnable(${tool} path)
  if(path STREQUAL "")
    return()
  endif()
  execute_process(COMMAND "${path}" --check ${ARGN} RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    return()
  endif()
  string(REPLACE "\r" "" output "${output}")
  if(NOT output MATCHES "Error: ([^\n]*)")
    string(STRIP "${output}" output)
    message(FATAL_ERROR "${call}${tool} could not check the options: ${result} ${output}")
  endif()
  string(REPLACE " (--help shows the options)" "" line "${CMAKE_MATCH_1}")
  _bmp2epd_in_keywords("${line}" "${keywords}" "${where}" "${ARGN}" line)
  message(FATAL_ERROR "${call}${line}")
endfunction()

function(bmp2epd_add_picture target name picture)
  _bmp2epd_rules()
  # A refusal is one line at the call; the blank before it keeps CMake from breaking the line.
  set(call " bmp2epd_add_picture(${target} ${name}): ")

  # The arguments in order: a LAYOUT takes the layout options that follow it, up to the next
  # LAYOUT (and any given before the first).
  set(picture_flags FIT CONTAIN PREVIEW COMPRESS)
  set(picture_values SIZE ROTATE DITHER PANEL)
  set(layout_values INK MID RED PAD)
  # PALETTE is the picture's before the first LAYOUT, and its layout's after one.
  list(APPEND layout_values PALETTE)
  set(keywords ${picture_flags} ${picture_values} LAYOUT ${layout_values})
  set(layouts "")
  set(pending "")
  set(current "")
  set(expecting "")
  # A flag may be given alone or with a value: COMPRESS, COMPRESS ON, PREVIEW png.
  set(flag "")
  foreach(argument IN LISTS ARGN)
    set(flag_given "${flag}")
    set(flag "")
    if(flag_given AND NOT expecting AND NOT argument IN_LIST keywords)
      _bmp2epd_flag_value("${call}" ${flag_given} "${argument}" opt_${flag_given})
    elseif(expecting)
      if(argument IN_LIST keywords)
        message(FATAL_ERROR "${call}${expecting} is given without a value")
      endif()
      if(expecting STREQUAL "LAYOUT")
        if(NOT argument MATCHES "^(bwr|bw|grey4)$")
          message(FATAL_ERROR "${call}LAYOUT ${argument} is not bwr, bw or grey4")
        endif()
        if(argument IN_LIST layouts)
          message(FATAL_ERROR "${call}LAYOUT ${argument} is given twice")
        endif()
        list(APPEND layouts "${argument}")
        set(current "${argument}")
        set(layout_${current}_given "")
        foreach(option_value IN LISTS pending)
          string(REPLACE "=" ";" option_value "${option_value}")
          list(GET option_value 0 option)
          list(GET option_value 1 value)
          set(layout_${current}_${option} "${value}")
          list(APPEND layout_${current}_given ${option})
        endforeach()
        set(pending "")
      elseif(expecting IN_LIST picture_values OR
             (expecting STREQUAL "PALETTE" AND current STREQUAL ""))
        if(DEFINED opt_${expecting})
          message(FATAL_ERROR "${call}${expecting} is given twice")
        endif()
        set(opt_${expecting} "${argument}")
      elseif(current STREQUAL "")
        list(APPEND pending "${expecting}=${argument}")
      else()
        if(expecting IN_LIST layout_${current}_given)
          message(FATAL_ERROR "${call}${expecting} is given twice for LAYOUT ${current}")
        endif()
        set(layout_${current}_${expecting} "${argument}")
        list(APPEND layout_${current}_given ${expecting})
      endif()
      set(expecting "")
    elseif(argument IN_LIST picture_flags)
      if(DEFINED opt_${argument})
        message(FATAL_ERROR "${call}${argument} is given twice")
      endif()
      set(opt_${argument} ON)
      set(flag "${argument}")
    elseif(argument IN_LIST keywords)
      set(expecting "${argument}")
    else()
      string(TOUPPER "${argument}" upper)
      if(upper IN_LIST keywords)
        message(FATAL_ERROR "${call}unknown argument \"${argument}\": the keyword is ${upper}")
      endif()
      message(FATAL_ERROR "${call}unknown argument \"${argument}\"")
    endif()
  endforeach()
  if(expecting)
    message(FATAL_ERROR "${call}${expecting} is given without a value")
  endif()
  if(pending)
    list(GET pending 0 first)
    string(REGEX REPLACE "=.*" "" first "${first}")
    message(FATAL_ERROR "${call}${first} is an option of LAYOUT, which is not given")
  endif()

  if(NOT TARGET "${target}")
    message(FATAL_ERROR "${call}no target named \"${target}\"")
  endif()
  get_target_property(aliased "${target}" ALIASED_TARGET)
  if(aliased)
    message(FATAL_ERROR "${call}${target} is an alias of ${aliased}: give ${aliased}")
  endif()
  get_target_property(imported "${target}" IMPORTED)
  get_target_property(type "${target}" TYPE)
  set(compiled "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
  if(imported OR NOT type MATCHES "${compiled}")
    string(TOLOWER "${type}" kind)
    string(REPLACE "_" " " kind "${kind}")
    if(type STREQUAL "UTILITY")
      set(kind "a custom target")
    elseif(imported)
      set(kind "an imported ${kind}")
    elseif(type STREQUAL "INTERFACE_LIBRARY")
      set(kind "an interface library")
    endif()
    message(FATAL_ERROR "${call}${target} is ${kind}, which compiles no sources of its own: give "
                        "an executable or a library of the project")
  endif()
  if(CMAKE_HOST_WIN32)
    file(TO_CMAKE_PATH "${picture}" picture)
  endif()
  # CMake's lists and the generators' build rules cannot carry these in a path.
  set(unsafe "[];|[\n\r]")
  if(NOT CMAKE_HOST_WIN32)
    set(unsafe "[];|[\\:\n\r]")
  endif()
  if(picture MATCHES "${unsafe}")
    message(FATAL_ERROR "${call}the path \"${picture}\" holds one of ; | [ ] \\ : or a line end, "
                        "which a build rule cannot carry: rename the picture or its folder")
  endif()
  cmake_path(ABSOLUTE_PATH picture BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
             OUTPUT_VARIABLE picture)
  if(NOT EXISTS "${picture}" OR IS_DIRECTORY "${picture}")
    message(FATAL_ERROR "${call}no picture at \"${picture}\"")
  endif()

  # The options that are CMake's own: which go together, and the booleans of DITHER. Their values
  # are the tools' to check, below.
  if(DEFINED opt_DITHER)
    _bmp2epd_boolean("${opt_DITHER}" dither)
    if(dither STREQUAL "ON")
      set(opt_DITHER floyd-steinberg)
    elseif(dither STREQUAL "OFF")
      set(opt_DITHER none)
    else()
      string(TOLOWER "${opt_DITHER}" opt_DITHER)
    endif()
  endif()
  if(opt_FIT AND NOT DEFINED opt_SIZE)
    message(FATAL_ERROR "${call}FIT fits the picture to SIZE, which is not given")
  endif()
  if(opt_CONTAIN AND NOT DEFINED opt_SIZE)
    message(FATAL_ERROR "${call}CONTAIN fits the picture inside SIZE, which is not given")
  endif()
  if(opt_FIT AND opt_CONTAIN)
    message(FATAL_ERROR "${call}FIT fills the panel and CONTAIN fits inside it: give one")
  endif()

  foreach(tool bmp2epd bmp2epd-layout)
    if(NOT TARGET bmp2epd::${tool})
      message(FATAL_ERROR "${call}bmp2epd::${tool} is not known: find_package(bmp2epd), or add "
                          "a source tree of bmp2epd built with CLI11 (libcli11-dev)")
    endif()
  endforeach()
  if(opt_PREVIEW AND NOT TARGET bmp2epd::bmp2epd-preview)
    message(FATAL_ERROR "${call}bmp2epd::bmp2epd-preview is not known")
  endif()

  # The names the target gets: the picture's, and each layout's.
  _bmp2epd_take_name("${call}" "${target}" "${name}" "picture \"${name}\"")
  foreach(kind IN LISTS layouts)
    _bmp2epd_take_name("${call}" "${target}" "${name}_${kind}"
                       "${kind} layout of picture \"${name}\"")
  endforeach()

  # The panel whose colours a prepared picture is given.
  set(panel planes)
  list(LENGTH layouts layout_count)
  if(DEFINED opt_PANEL)
    set(panel "${opt_PANEL}")
  elseif(layout_count EQUAL 1)
    set(panel "${layouts}")
  endif()
  # A picture that needs preparing now stops configuring where bmp2epd-prepare is missing; the
  # build decides again from the picture that it converts.
  set(prepare_always OFF)
  if(opt_FIT OR opt_CONTAIN OR DEFINED opt_DITHER OR
     (DEFINED opt_ROTATE AND NOT opt_ROTATE EQUAL 0))
    set(prepare_always ON)
  endif()
  bmp2epd_picture_is_24_bit_bmp("${picture}" is_24_bit_bmp)
  if((prepare_always OR NOT is_24_bit_bmp) AND NOT TARGET bmp2epd::bmp2epd-prepare)
    message(FATAL_ERROR "${call}preparing ${picture} needs bmp2epd::bmp2epd-prepare, which this "
                        "bmp2epd is built without: build it with stb (libstb-dev)")
  endif()

  # The unit is C where the project has C, and C++ otherwise: the header gives every name C
  # linkage either way.
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  if("C" IN_LIST languages)
    set(unit_suffix c)
  else()
    set(unit_suffix cpp)
  endif()
  # The longest file name that the build makes of the name: a unit's object's dependency file,
  # the preview, and the folder of the custom target below.
  string(LENGTH "${name}" name_length)
  string(LENGTH "${target}" target_length)
  set(longest_suffix ".${unit_suffix}.obj.d")
  set(kind_suffix "")
  foreach(kind IN LISTS layouts)
    string(LENGTH "_${kind}" this_length)
    string(LENGTH "${kind_suffix}" longest_length)
    if(this_length GREATER longest_length)
      set(kind_suffix "_${kind}")
    endif()
  endforeach()
  string(LENGTH "${kind_suffix}${longest_suffix}" longest)
  math(EXPR longest "${name_length} + ${longest}")
  foreach(other "${name_length} + 12" "${name_length} + ${target_length} + 13")
    math(EXPR other "${other}")  # "-preview.bmp", "bmp2epd.<target>.<name>.dir"
    if(other GREATER longest)
      set(longest ${other})
    endif()
  endforeach()
  if(longest GREATER _bmp2epd_longest_file_name)
    math(EXPR most "${name_length} - (${longest} - ${_bmp2epd_longest_file_name})")
    message(FATAL_ERROR "${call}the name has ${name_length} characters, too many for the file "
                        "names that the build makes of it (at most ${most} here)")
  endif()

  # A folder for each target: two targets may both have a picture of a name.
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/bmp2epd/${target}")
  set(options_file "${folder}/${name}.options")
  set(status "${folder}/${name}.status")
  set(package_dir "${CMAKE_CURRENT_FUNCTION_LIST_DIR}")
  set(script "${package_dir}/bmp2epd_convert_picture.cmake")

  set(units "${folder}/${name}.${unit_suffix}")
  set(headers "${folder}/${name}.h")
  foreach(kind IN LISTS layouts)
    list(APPEND units "${folder}/${name}_${kind}.${unit_suffix}")
    list(APPEND headers "${folder}/${name}_${kind}.h")
  endforeach()
  set(tools "-DBMP2EPD=$<TARGET_FILE:bmp2epd::bmp2epd>"
            "-DBMP2EPD_LAYOUT=$<TARGET_FILE:bmp2epd::bmp2epd-layout>")
  set(depends "${picture}" "$<TARGET_FILE:bmp2epd::bmp2epd>"
              "$<TARGET_FILE:bmp2epd::bmp2epd-layout>" "${script}"
              "${package_dir}/bmp2epd_picture_kind.cmake" "${options_file}")
  if(TARGET bmp2epd::bmp2epd-prepare)
    list(APPEND tools "-DBMP2EPD_PREPARE=$<TARGET_FILE:bmp2epd::bmp2epd-prepare>")
    list(APPEND depends "$<TARGET_FILE:bmp2epd::bmp2epd-prepare>")
  endif()
  # The files that a conversion may make beside its units and headers: kept in the folder, but
  # not told to the build tool, which would convert again where one of them is not made (a
  # picture that needs no preparing has no prepared BMP).
  set(made_too "${folder}/${name}.planes" "${folder}/${name}.picture" "${folder}/${name}.bmp")
  # A layout whose panel differs from the planes' is prepared and converted for it on its own.
  foreach(kind IN LISTS layouts)
    list(APPEND made_too "${folder}/${name}_${kind}.bmp" "${folder}/${name}_${kind}.planes")
  endforeach()
  if(opt_PREVIEW STREQUAL "ON")
    set(opt_PREVIEW bmp)
  endif()
  if(opt_PREVIEW)
    list(APPEND tools "-DBMP2EPD_PREVIEW=$<TARGET_FILE:bmp2epd::bmp2epd-preview>"
         "-DPREVIEW_SUFFIX=${opt_PREVIEW}")
    list(APPEND depends "$<TARGET_FILE:bmp2epd::bmp2epd-preview>")
    list(APPEND made_too "${folder}/${name}-preview.${opt_PREVIEW}")
    foreach(kind IN LISTS layouts)
      list(APPEND made_too "${folder}/${name}_${kind}.layout"
                  "${folder}/${name}_${kind}-preview.${opt_PREVIEW}")
    endforeach()
  endif()

  # The names in the link carry the target: two libraries of one program may each have a
  # picture of a name, and neither may read the other's.
  string(MD5 target_mark "${target}")
  string(SUBSTRING "${target_mark}" 0 8 target_mark)
  set(link_prefix "bmp2epd_${target_mark}_")

  # The tools' verdicts on the options, with the files that the build will give them.
  set(prepare_keywords --size=SIZE --rotate=ROTATE --for=PANEL --palette=PALETTE --dither=DITHER)
  set(layout_keywords --name= --header= --size=SIZE --ink=INK --mid=MID --red=RED --pad=PAD)
  set(prepare_options "")
  foreach(option SIZE ROTATE DITHER)
    if(DEFINED opt_${option})
      string(TOLOWER "${option}" flag)
      list(APPEND prepare_options "--${flag}" "${opt_${option}}")
    endif()
  endforeach()
  if(opt_CONTAIN)
    list(APPEND prepare_options --contain)
  endif()
  set(unit_options --link-prefix "${link_prefix}")
  if(opt_COMPRESS)
    list(APPEND unit_options --compress)
  endif()
  if(TARGET bmp2epd::bmp2epd-prepare)
    set(palette_option "")
    if(DEFINED opt_PALETTE)
      set(palette_option --palette "${opt_PALETTE}")
    endif()
    _bmp2epd_ask("${call}" bmp2epd-prepare "${prepare_keywords}" "" --for "${panel}"
                 ${palette_option} ${prepare_options} "${picture}" "${folder}/${name}.bmp")
  endif()
  set(size_option "")
  if(DEFINED opt_SIZE)
    set(size_option --size "${opt_SIZE}")
  endif()
  set(include_options "")
  foreach(kind IN LISTS layouts)
    list(APPEND include_options --include "${name}_${kind}.h")
  endforeach()
  _bmp2epd_ask("${call}" bmp2epd-layout "${layout_keywords}" "" ${size_option} --name "${name}"
               --header "${folder}/${name}.h" ${unit_options} ${include_options} planes
               "${folder}/${name}.planes" "${folder}/${name}.${unit_suffix}")
  # Each layout's options as bmp2epd-layout takes them, "|" between the words, each asked of
  # the tools first.
  set(layout_arguments "")
  set(layout_options_text "")
  foreach(kind IN LISTS layouts)
    set(words "")
    # A layout's panel shows the picture's palette unless it has one of its own.
    set(layout_palette "${opt_PALETTE}")
    foreach(option IN LISTS layout_${kind}_given)
      if(option STREQUAL "PALETTE")
        set(layout_palette "${layout_${kind}_${option}}")
        continue()
      endif()
      string(TOLOWER "${option}" flag)
      list(APPEND words "--${flag}" "${layout_${kind}_${option}}")
    endforeach()
    if(NOT layout_palette STREQUAL "" AND TARGET bmp2epd::bmp2epd-prepare)
      _bmp2epd_ask("${call}" bmp2epd-prepare "${prepare_keywords}" " of LAYOUT ${kind}"
                   --for ${kind} --palette "${layout_palette}" "${picture}"
                   "${folder}/${name}_${kind}.bmp")
    endif()
    _bmp2epd_ask("${call}" bmp2epd-layout "${layout_keywords}" " of LAYOUT ${kind}" ${words}
                 --name "${name}_${kind}" --header "${folder}/${name}_${kind}.h" ${unit_options}
                 ${kind} "${folder}/${name}_${kind}.planes"
                 "${folder}/${name}_${kind}.${unit_suffix}")
    string(JOIN "|" words ${words})
    list(APPEND layout_arguments "-DLAYOUT_OPTIONS_${kind}=${words}"
                "-DLAYOUT_PALETTE_${kind}=${layout_palette}")
    string(APPEND layout_options_text "layout ${kind}=${words} palette=${layout_palette}\n")
  endforeach()
  string(JOIN "|" layouts_argument ${layouts})

  # What the conversion depends on besides its files: a change of an option converts again.
  string(JOIN "\n" options "picture=${picture}" "link=${link_prefix}" "size=${opt_SIZE}"
         "fit=${opt_FIT}" "contain=${opt_CONTAIN}" "panel=${panel}" "palette=${opt_PALETTE}"
         "rotate=${opt_ROTATE}" "dither=${opt_DITHER}"
         "preview=${opt_PREVIEW}" "compress=${opt_COMPRESS}" "unit=${unit_suffix}"
         "${layout_options_text}")
  # Written only where it changes, so that an unchanged option converts nothing again.
  file(WRITE "${options_file}.new" "${options}")
  file(COPY_FILE "${options_file}.new" "${options_file}" ONLY_IF_DIFFERENT)
  file(REMOVE "${options_file}.new")

  # The conversion's output is its status, which says "ok" once every file is made: a unit or a
  # header whose text is the same is kept, time and all, so that nothing is compiled again, and
  # the status tells the build tool that the conversion is done. A failed one leaves no status.
  add_custom_command(
    OUTPUT "${status}"
    BYPRODUCTS ${units} ${headers}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}"
    COMMAND "${CMAKE_COMMAND}" ${tools} "-DNAME=${name}" "-DPICTURE=${picture}"
            "-DFOLDER=${folder}" "-DUNIT_SUFFIX=${unit_suffix}" "-DSTATUS=${status}"
            "-DPANEL=${panel}" "-DPALETTE=${opt_PALETTE}" "-DSIZE=${opt_SIZE}"
            "-DFIT=${opt_FIT}" "-DCONTAIN=${opt_CONTAIN}"
            "-DROTATE=${opt_ROTATE}" "-DDITHER=${opt_DITHER}" "-DLAYOUTS=${layouts_argument}"
            "-DLINK_PREFIX=${link_prefix}" "-DCOMPRESS=${opt_COMPRESS}"
            ${layout_arguments} -P "${script}"
    # The script says what went wrong in a line of its own; this fails the build after it.
    COMMAND "${CMAKE_COMMAND}" -E compare_files --ignore-eol "${package_dir}/bmp2epd_ok.txt"
            "${status}"
    DEPENDS ${depends}
    COMMENT "Converting ${picture} into the planes of ${name}"
    VERBATIM)
  # The headers must exist before any of the target's own files that include them compile. A
  # name of the target's and the picture's, with a "." between them, which neither may hold.
  add_custom_target("bmp2epd.${target}.${name}" DEPENDS "${status}")
  add_dependencies("${target}" "bmp2epd.${target}.${name}")
  target_sources("${target}" PRIVATE ${units} ${headers})
  if(opt_COMPRESS)
    _bmp2epd_link_decoder("${target}")
  endif()
  # The files are made here, and the target may be another folder's (CMP0118).
  set_source_files_properties(${units} ${headers} TARGET_DIRECTORY "${target}"
                              PROPERTIES GENERATED TRUE)
  # Each array and function in a section of its own, so that a firmware linked with
  # --gc-sections (as Arduino's are) keeps only what it reads.
  foreach(language C CXX)
    foreach(flag -ffunction-sections -fdata-sections)
      set_property(SOURCE ${units} TARGET_DIRECTORY "${target}" APPEND PROPERTY COMPILE_OPTIONS
                   "$<$<COMPILE_LANG_AND_ID:${language},GNU,Clang,AppleClang>:${flag}>")
    endforeach()
  endforeach()
  # The headers are found by quoted includes only where the compiler can keep a folder to them
  # (-iquote), so that no header of a picture hides a system header from any file.
  set(gnu_style "GNU,Clang,AppleClang")
  set(quote_only
      "$<OR:$<COMPILE_LANG_AND_ID:C,${gnu_style}>,$<COMPILE_LANG_AND_ID:CXX,${gnu_style}>>")
  target_compile_options("${target}" PUBLIC
                         "$<BUILD_INTERFACE:$<${quote_only}:SHELL:-iquote \"${folder}\">>")
  target_include_directories("${target}" PUBLIC
                             "$<BUILD_INTERFACE:$<$<NOT:${quote_only}>:${folder}>>")

  # What the folder holds; whatever else is there once the folder's calls are done (an option or
  # a layout taken away) is removed, so that no stale header can be included.
  set(files ${units} ${headers} "${status}" ${made_too} "${options_file}")
  get_property(scheduled DIRECTORY PROPERTY "BMP2EPD_FILES_${target}" SET)
  set_property(DIRECTORY APPEND PROPERTY "BMP2EPD_FILES_${target}" ${files})
  if(NOT scheduled)
    # A deferred call reads its arguments when it runs: the values go in now.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _bmp2epd_remove_stale_files
                              [==[${folder}]==] [==[${target}]==])")
  endif()
endfunction()

# The decoder of compressed rows, one library of the project for all its pictures, compiled with
# the project's compiler: as C++ where the project has no C.
function(_bmp2epd_link_decoder target)
  if(NOT TARGET bmp2epd_unpack)
    get_property(folder GLOBAL PROPERTY BMP2EPD_UNPACK_DIR)
    set(source "${folder}/bmp2epd_unpack.c")
    add_library(bmp2epd_unpack STATIC "${source}")
    target_include_directories(bmp2epd_unpack PUBLIC "${folder}")
    get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
    if(NOT "C" IN_LIST languages)
      set_source_files_properties("${source}" TARGET_DIRECTORY bmp2epd_unpack
                                  PROPERTIES LANGUAGE CXX)
    endif()
  endif()
  target_link_libraries("${target}" PRIVATE bmp2epd_unpack)
endfunction()

function(_bmp2epd_remove_stale_files folder target)
  get_property(files DIRECTORY PROPERTY "BMP2EPD_FILES_${target}")
  file(GLOB present LIST_DIRECTORIES false "${folder}/*")
  foreach(file IN LISTS present)
    if(NOT file IN_LIST files)
      file(REMOVE "${file}")
    endif()
  endforeach()
endfunction()

cmake_policy(POP)
