// Whether the tests and the programs are built with AddressSanitizer, which cannot run under a
// memory limit and keeps operator new for itself.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define BMP2EPD_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BMP2EPD_TEST_SANITIZED 1
#endif
#endif

namespace test {

#ifdef BMP2EPD_TEST_SANITIZED
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif

}  // namespace test
