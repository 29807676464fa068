// What bmp2epd-preview and bmp2epd-layout share: reading the planes of bmp2epd's file, telling
// it from the files that are given for it by mistake, and the console lines that say how it went.
#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

#include "c_source/reader.h"
#include "c_source/text_input.h"
#include "platform/platform.h"

namespace bmp2epd {

// What a file given for C source is, by its first bytes.
enum class SourceFileKind {
  c_source,     // bmp2epd's, or any other text: the planes' reader says what it finds
  bmp_picture,  // a BMP, which bmp2epd converts
  picture,      // a PNG, JPEG or GIF, which bmp2epd-prepare makes ready
  layout_file,  // bmp2epd-layout's one-file output
  unit,         // bmp2epd-layout's unit
  header,       // a unit's header
};

// The kind that a file's first bytes (a few kilobytes, or the whole file) give.
SourceFileKind source_file_kind(std::string_view first_bytes);

// "Reading C source: <path>"
void print_reading_source(std::FILE* out, NativeStringView source_path);

// Why the file gave no planes: "Error in "<path>" at line <line>: <message>" for a fault of its
// text, the errno line where it could not be opened or read.
void print_source_failure(std::FILE* out, NativeStringView source_path, const SourceFault& fault);

// The line for a file of another kind than C source: what it is, which program takes it, and
// what program reads, "the preview" or "bmp2epd-layout".
void print_wrong_kind(std::FILE* out, NativeStringView source_path, SourceFileKind kind,
                      std::string_view first_bytes, const char* program);

// A file opened for reading as C source, its first bytes in view: what it is, or nothing after
// the line that says why it could not be opened.
struct SourceFile {
  FilePtr file;
  TextInput input;
  SourceFileKind kind;
};
std::optional<SourceFile> open_source_saying_why(std::FILE* out, const NativeChar* source_path);

// The planes of bmp2epd's file, read after the line that says so; nothing, after the line that
// says why, where it gives none. program names the reader in a line for a file of another kind.
std::optional<SourcePlanes> read_planes_saying_why(std::FILE* out, const NativeChar* source_path,
                                                   const char* program);

}  // namespace bmp2epd
