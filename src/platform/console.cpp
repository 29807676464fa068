/*
 * Prints a failed file operation as one line on standard output; "%.*s" takes each view's length,
 * so neither needs a terminating null.
 */
#include "platform/console.h"

#include <cstdio>
#include <cstring>

namespace bmp2epd {

void print_errno_line(int error_number, std::string_view doing, std::string_view path) {
  std::printf("Error# %d: %s %.*s: \"%.*s\"\n", error_number, std::strerror(error_number),
              static_cast<int>(doing.size()), doing.data(), static_cast<int>(path.size()),
              path.data());
}

}  // namespace bmp2epd
