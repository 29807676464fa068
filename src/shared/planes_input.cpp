/*
 * Tells from a file's first bytes what it is, and reads the planes of the one kind that holds
 * them. read_planes_saying_why runs the whole path: it opens the file, has its kind told from
 * bytes looked at in advance, and passes only C source on to read_c_source. A file that cannot be
 * opened, is of another kind or has a fault ends in a line on out and an empty optional, so
 * callers have nothing more to print.
 */
#include "shared/planes_input.h"

#include <cerrno>
#include <cinttypes>
#include <string>
#include <utility>

#include "c_source/layout_reader.h"

namespace bmp2epd {

namespace {

// How much of a file its kind is told by.
constexpr std::size_t kind_bytes = 4096;

// substr stops at the text's end, so a text shorter than the mark compares unequal: "B" does not
// begin with "BM".
bool begins_with(std::string_view text, std::string_view mark) {
  return text.substr(0, mark.size()) == mark;
}

// JPEG is what remains after the other two, so this holds only for bytes that source_file_kind
// called a picture; a further signature there needs its own branch here.
const char* picture_format(std::string_view first_bytes) {
  if (begins_with(first_bytes, "\x89PNG")) return "PNG";
  if (begins_with(first_bytes, "GIF8")) return "GIF";
  return "JPEG";
}

}  // namespace

SourceFileKind source_file_kind(std::string_view first_bytes) {
  if (begins_with(first_bytes, "BM")) return SourceFileKind::bmp_picture;
  if (begins_with(first_bytes, "\x89PNG") || begins_with(first_bytes, "\xFF\xD8\xFF") ||
      begins_with(first_bytes, "GIF8")) {
    return SourceFileKind::picture;
  }
  if (const auto output = layout_output_of(first_bytes)) {
    switch (*output) {
      case LayoutOutput::one_file: return SourceFileKind::layout_file;
      case LayoutOutput::unit: return SourceFileKind::unit;
      case LayoutOutput::header: return SourceFileKind::header;
    }
  }
  return SourceFileKind::c_source;
}

void print_reading_source(std::FILE* out, NativeStringView source_path) {
  const PrintedText source(source_path);
  std::fprintf(out, "Reading C source: %.*s\n", source.size(), source.data());
}

void print_source_failure(std::FILE* out, NativeStringView source_path, const SourceFault& fault) {
  // Only a fault in the text has a line and a message to show; the other reasons are told by their
  // errno.
  if (fault.reason != SourceFault::Reason::not_such_a_source) {
    print_errno_line(out, fault.error_number, "reading the C source", source_path);
    return;
  }
  const PrintedText source(source_path);
  std::fprintf(out, "Error in \"%.*s\" at line %" PRId64 ": %s\n", source.size(), source.data(),
               fault.line, fault.message.c_str());
}

void print_wrong_kind(std::FILE* out, NativeStringView source_path, SourceFileKind kind,
                      std::string_view first_bytes, const char* program) {
  const PrintedText source(source_path);
  std::string what;
  switch (kind) {
    // Nothing is printed for C source, which is no wrong kind.
    case SourceFileKind::c_source: return;
    case SourceFileKind::bmp_picture: what = "a BMP picture: bmp2epd converts it"; break;
    case SourceFileKind::picture:
      what = std::string("a ") + picture_format(first_bytes) +
             " picture: bmp2epd-prepare makes it ready for bmp2epd";
      break;
    case SourceFileKind::layout_file: what = "a layout file that bmp2epd-layout wrote"; break;
    case SourceFileKind::unit: what = "a unit that bmp2epd-layout wrote"; break;
    case SourceFileKind::header: what = "a unit's header that bmp2epd-layout wrote"; break;
  }
  std::fprintf(out, "Error: \"%.*s\" is %s; %s reads the C source that bmp2epd writes\n",
               source.size(), source.data(), what.c_str(), program);
}

std::optional<SourceFile> open_source_saying_why(std::FILE* out, const NativeChar* source_path) {
  auto file = open_file(source_path, OpenMode::read_binary);
  if (!file) {
    // The line number 1 and the empty message are never shown: cannot_open takes the errno branch.
    print_source_failure(
        out, source_path,
        SourceFault{SourceFault::Reason::cannot_open, 1, {}, file.error().error_number});
    return std::nullopt;
  }
  // Taken before the move below: members are initialised in order, so by the time input is built,
  // file has already given up its pointer.
  std::FILE* stream = file->get();
  SourceFile source{std::move(*file), TextInput(stream), SourceFileKind::c_source};
  source.kind = source_file_kind(source.input.ahead(kind_bytes));
  return source;
}

std::optional<SourcePlanes> read_planes_saying_why(std::FILE* out, const NativeChar* source_path,
                                                   const char* program) {
  print_reading_source(out, source_path);
  auto source = open_source_saying_why(out, source_path);
  if (!source) return std::nullopt;
  if (source->kind != SourceFileKind::c_source) {
    // The kind says only "picture", so the first bytes are looked at again to name PNG, GIF or
    // JPEG.
    print_wrong_kind(out, source_path, source->kind, source->input.ahead(kind_bytes), program);
    return std::nullopt;
  }
  auto planes = read_c_source(source->input);
  if (!planes) {
    print_source_failure(out, source_path, planes.error());
    return std::nullopt;
  }
  // Without the move, the planes would be copied into the optional.
  return std::move(*planes);
}

}  // namespace bmp2epd
