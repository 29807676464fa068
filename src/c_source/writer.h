// Writes the C source of a picture's two panel planes, Grey_2BPP (2 bits a pixel) and Red_1BPP
// (1 bit a pixel), from their packed rows, in the order the file holds them: the head (a comment
// naming the picture and the four size macros), then each array's head and its rows.
#pragma once

#include <cstdio>
#include <optional>
#include <span>

#include "c_source/text_output.h"
#include "planes/instruction_set.h"
#include "planes/plane_layout.h"
#include "platform/platform.h"

namespace bmp2epd {

class CSourceWriter {
 public:
  enum class Plane { grey, red };

  // A writer to an open text stream for planes of this layout, which planes_fit_c_arrays
  // accepts. Nothing when there is no memory for its text. The set must run here.
  static std::optional<CSourceWriter> make(std::FILE* out, const PlaneLayout& layout,
                                           InstructionSet set);

  // The comment that names the input, then the four size macros.
  void write_head(NativeStringView input_path);
  // The head of a plane's array; its rows follow, top first.
  void begin_plane(Plane plane);
  // More bytes of the current row, which may come in several pieces.
  void add_bytes(std::span<const std::uint8_t> bytes);
  // Ends the current row: with the break to the next one, or the array's close after the last.
  void end_row();
  // Hands the rest of the text to the stream, which it neither flushes nor closes. The first
  // failed write fails the whole text; after it nothing more is written.
  Status<SystemError> finish();

 private:
  CSourceWriter(TextOutput text, const PlaneLayout& layout, InstructionSet set)
      : text_(std::move(text)), layout_(layout), set_(set) {}

  TextOutput text_;
  PlaneLayout layout_;
  InstructionSet set_;
  std::int32_t rows_ended_ = 0;  // of the current plane
  bool row_started_ = false;     // whether the current row has its first byte
};

}  // namespace bmp2epd
