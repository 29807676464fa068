// For the platform layer's own files: how the errno of a failed call is read.
#pragma once

#include <cerrno>

namespace bmp2epd {

// The errno of a call that has just failed, or EIO where it failed without setting errno (a
// stream's error flag, a short write), so that a failure is never reported as error 0. The
// caller sets errno to 0 right before the call.
inline int failure_errno() { return errno != 0 ? errno : EIO; }

}  // namespace bmp2epd
