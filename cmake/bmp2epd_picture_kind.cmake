# Whether a picture goes to bmp2epd as it is: a 24-bit BMP, by its mark and its bit count.
# Anything else is prepared first. Used when configuring and again when the picture is converted.
function(bmp2epd_picture_is_24_bit_bmp file result)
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
