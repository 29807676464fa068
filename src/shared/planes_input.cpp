/*
 * Reads the planes of a C source file and reports on the console how that went.
 * read_planes_saying_why joins the two printing functions around read_c_source_file; a caller that
 * wants to act on the fault itself can call them separately.
 */
#include "shared/planes_input.h"

#include <cinttypes>
#include <utility>

namespace bmp2epd {

void print_reading_source(std::FILE* out, NativeStringView source_path) {
  const PrintedText source(source_path);
  std::fprintf(out, "Reading C source: %.*s\n", source.size(), source.data());
}

void print_source_failure(std::FILE* out, NativeStringView source_path, const SourceFault& fault) {
  // Every other reason is reported through its errno, without a line number.
  if (fault.reason != SourceFault::Reason::not_such_a_source) {
    print_errno_line(out, fault.error_number, "reading the C source", source_path);
    return;
  }
  const PrintedText source(source_path);
  std::fprintf(out, "Error in \"%.*s\" at line %" PRId64 ": %s\n", source.size(), source.data(),
               fault.line, fault.message.c_str());
}

std::optional<SourcePlanes> read_planes_saying_why(std::FILE* out, const NativeChar* source_path) {
  print_reading_source(out, source_path);
  auto planes = read_c_source_file(source_path);
  if (!planes) {
    print_source_failure(out, source_path, planes.error());
    return std::nullopt;
  }
  // Moved, since *planes is an lvalue and would otherwise be copied.
  return std::move(*planes);
}

}  // namespace bmp2epd
