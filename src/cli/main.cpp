#include <cstddef>
#include <span>

#include "cli/driver.h"

#ifdef _WIN32
// The wide entry point: file names reach the tool as typed, whatever the console's code page.
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
  const bmp2epd::NativeChar* const* first = argv;
  return bmp2epd::run_bmp2epd(std::span(first, static_cast<std::size_t>(argc)));
}
