// What output_file.cpp asks of each system's half (output_file_posix.cpp, output_file_win32.cpp).
#pragma once

#include <filesystem>

#include "platform/platform.h"

namespace bmp2epd {

// Removes a temporary file that will not take the output's place, and stops watching for the
// signals that would remove it.
void discard_temporary(const NativeString& temporary);

// Puts the closed temporary file in the target's place; a failure removes it. Where the run
// ends with it, the signals from outside that would end the process are held from just before
// the output takes its place, so that none turns a finished run into a failure.
Status<SystemError> put_in_place(const NativeString& temporary, const NativeString& target,
                                 RunEnd end);

// Holds those signals for the rest of the run, as put_in_place does.
void hold_ending_signals();

// Whether two absolute, resolved paths are one path on this system's file systems.
bool names_one_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace bmp2epd
