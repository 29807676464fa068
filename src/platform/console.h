// Console lines that both programs print alike.
#pragma once

#include <string_view>

namespace bmp2epd {

// "Error# <errno>: <system's text> <doing>: "<path>"", as both programs report a failed file
// operation: doing says what failed and on which file ("reading the C source").
void print_errno_line(int error_number, std::string_view doing, std::string_view path);

}  // namespace bmp2epd
