// The entry point that each program defines with BMP2EPD_NATIVE_MAIN(run): wmain on Windows,
// where the command line arrives as UTF-16 text whatever the console's code page, main
// elsewhere. run takes the argument vector, program name first, and returns the exit status.
#pragma once

#include <cstddef>
#include <span>

#include "platform/platform.h"

namespace bmp2epd {

using ProgramRun = int (*)(std::span<const NativeChar* const> args);

inline int run_with_native_args(ProgramRun run, int argc, NativeChar** argv) {
  const NativeChar* const* first = argv;
  return run(std::span(first, argc < 0 ? std::size_t{0} : static_cast<std::size_t>(argc)));
}

}  // namespace bmp2epd

#ifdef _WIN32
#define BMP2EPD_NATIVE_MAIN(run) \
  int wmain(int argc, wchar_t** argv) { return ::bmp2epd::run_with_native_args(run, argc, argv); }
#else
#define BMP2EPD_NATIVE_MAIN(run) \
  int main(int argc, char** argv) { return ::bmp2epd::run_with_native_args(run, argc, argv); }
#endif
