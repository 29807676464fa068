// Reads back a C source file that bmp2epd wrote: its four size macros and both planes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "planes/plane_layout.h"
#include "planes/planes.h"
#include "platform/platform.h"
#include "platform/status.h"

namespace bmp2epd {

// Why a text is not such a source, or could not be read.
struct SourceFault {
  enum class Reason {
    not_such_a_source,  // line and message say what is wrong
    cannot_open,        // error_number says why
    read_failed,        // error_number says why
  };
  Reason reason = Reason::not_such_a_source;
  std::int64_t line = 1;  // where it was found, counted from 1
  std::string message;    // what is wrong; pieces of the file in it are short and escaped
  int error_number = 0;
};

// Reads the text as a C compiler reads it (comments and blanks between tokens, numbers as C
// integer constants, LF or CR LF line ends) with each array row on a line of its own, as bmp2epd
// writes it: each row must hold the macros' bytes a row, and the rows must be the picture's
// height. Every byte is looked at as it comes; the first that cannot belong stops the reading,
// and so does a line longer than its place can need.
Result<SourcePlanes, SourceFault> read_c_source(std::string_view text);

// The same, reading the stream piece by piece: only a piece of the text and the planes are held.
Result<SourcePlanes, SourceFault> read_c_source(std::FILE* file);
// The same, from the text's window as it stands.
class TextInput;
Result<SourcePlanes, SourceFault> read_c_source(TextInput& input);

// The same, from the file of that native name, read to its end, which also serves pipes and
// refuses folders.
Result<SourcePlanes, SourceFault> read_c_source_file(const NativeChar* path);

}  // namespace bmp2epd
