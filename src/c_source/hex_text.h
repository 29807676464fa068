// The text of a plane's bytes in the C source: "0xAB" for a row's first byte, ",0xAB" for each
// after it. The vector path writes sixteen bytes' text at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "c_source/text_output.h"
#include "planes/instruction_set.h"

namespace bmp2epd {

inline constexpr std::size_t hex_byte_length = 5;  // of ",0xAB"

// How many characters past the text's end the functions below may write over, which the
// text that follows overwrites.
inline constexpr std::size_t hex_text_slack = 3;

// Writes "0xAB" at out and returns the text's end.
char* put_first_hex_byte(std::uint8_t byte, char* out);

// Writes ",0xAB" for each byte at out and returns the text's end. set must run here.
char* put_hex_bytes(InstructionSet set, std::span<const std::uint8_t> bytes, char* out);

// Appends the text of bytes of a row, which may come in several pieces: the row's first byte
// without its comma where row_starts.
void append_hex_bytes(TextOutput& text, InstructionSet set, std::span<const std::uint8_t> bytes,
                      bool row_starts);

}  // namespace bmp2epd
