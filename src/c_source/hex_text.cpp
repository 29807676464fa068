/*
 * Turns bytes into comma-separated hexadecimal constants and appends them to a TextOutput.
 * append_hex_bytes cuts its input into pieces and reserves, writes and commits the text of each in
 * turn. put_hex_bytes picks the writer by instruction set, and the vector writer leaves its last
 * few bytes to the portable one. The portable writer copies 8 characters for every 5 it keeps, so
 * whoever supplies the buffer must leave hex_text_slack characters after the text.
 */
#include "c_source/hex_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "c_source/format.h"

#if BMP2EPD_HAS_X86_VECTORS
#include <tmmintrin.h>
#endif

namespace bmp2epd {

namespace {

// Each byte's text with its comma, padded to 8 characters so that one 8-byte copy writes it.
constexpr std::size_t padded_length = hex_byte_length + hex_text_slack;
constexpr std::array<std::array<char, padded_length>, 256> make_hex_bytes() {
  std::array<std::array<char, padded_length>, 256> table{};
  for (std::size_t v = 0; v < 256; ++v) {
    // For v = 0xAB the digits are hex_digits[10] and hex_digits[11], giving ",0xAB" and three zero
    // characters. The comma stands first so that a row's first byte can leave it out by starting
    // one character later.
    table[v] = {',', '0', 'x', c_source::hex_digits[v >> 4], c_source::hex_digits[v & 15]};
  }
  return table;
}
constexpr auto hex_bytes = make_hex_bytes();

char* put_hex_byte(std::uint8_t byte, char* out) {
  // Copies 8 characters but steps on by 5: the next copy overwrites the three zeros, and after the
  // last byte they stay behind the returned end.
  std::memcpy(out, hex_bytes[byte].data(), padded_length);
  return out + hex_byte_length;
}

char* put_hex_bytes_portable(std::span<const std::uint8_t> bytes, char* out) {
  std::size_t i = 0;
  // Four at a time: the loop's own counting costs as much as the copy of one byte's text.
  for (; i + 4 <= bytes.size(); i += 4) {
    out = put_hex_byte(bytes[i], out);
    out = put_hex_byte(bytes[i + 1], out);
    out = put_hex_byte(bytes[i + 2], out);
    out = put_hex_byte(bytes[i + 3], out);
  }
  for (; i < bytes.size(); ++i) out = put_hex_byte(bytes[i], out);
  return out;
}

#if BMP2EPD_HAS_X86_VECTORS

// Sixteen bytes make 80 characters, five registers: each character is a digit picked from
// the sixteen high digits or the sixteen low ones, or one of ",0x".
constexpr std::size_t vector_bytes = 16;
constexpr std::size_t vector_text = vector_bytes * hex_byte_length;

using ByteVector = std::array<std::int8_t, 16>;
// Shuffle indices for the five 16-character registers of a block. For each character they tell
// which input byte gives its high or low digit, or hold the fixed character itself.
struct TextShuffles {
  std::array<ByteVector, hex_byte_length> high_digit{};
  std::array<ByteVector, hex_byte_length> low_digit{};
  std::array<ByteVector, hex_byte_length> punctuation{};
};

constexpr TextShuffles make_text_shuffles() {
  constexpr std::string_view before_digits = ",0x";
  TextShuffles t;
  for (std::size_t c = 0; c < vector_text; ++c) {
    // Character 18, for example, belongs to byte 3 (18 / 5) at place 3 of its text, so position 2
    // of register 1 takes the high digit of byte 3.
    const auto byte = static_cast<std::int8_t>(c / hex_byte_length);
    const std::size_t in_text = c % hex_byte_length;
    auto& high = t.high_digit[c / 16][c % 16];
    auto& low = t.low_digit[c / 16][c % 16];
    auto& fixed = t.punctuation[c / 16][c % 16];
    high = in_text == 3 ? byte : std::int8_t{-128};  // a set top bit picks a zero
    low = in_text == 4 ? byte : std::int8_t{-128};
    fixed = in_text < 3 ? static_cast<std::int8_t>(before_digits[in_text]) : std::int8_t{0};
  }
  return t;
}
// load_constant uses an aligned load, which faults on other addresses. Each ByteVector is 16 bytes
// long, so aligning the whole struct aligns every one of them.
alignas(16) constexpr TextShuffles text_shuffles = make_text_shuffles();
alignas(16) constexpr auto digit_table = [] {
  std::array<char, 16> digits{};
  for (std::size_t d = 0; d < 16; ++d) digits[d] = c_source::hex_digits[d];
  return digits;
}();

__attribute__((target("ssse3"))) inline __m128i load_constant(const void* bytes) {
  return _mm_load_si128(static_cast<const __m128i*>(bytes));
}

__attribute__((target("ssse3"))) char* put_hex_bytes_ssse3(std::span<const std::uint8_t> bytes,
                                                           char* out) {
  const __m128i digits = load_constant(digit_table.data());
  const __m128i nibble = _mm_set1_epi8(15);
  std::size_t i = 0;
  for (; i + vector_bytes <= bytes.size(); i += vector_bytes, out += vector_text) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    // The shift works on 16-bit lanes, so bits of the neighbouring byte slide in: 0xCDAB becomes
    // 0x0CDA. The mask cuts the low byte 0xDA to 0xA, a valid index into the digits.
    const __m128i high = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
    const __m128i low = _mm_shuffle_epi8(digits, _mm_and_si128(v, nibble));
    for (std::size_t r = 0; r < hex_byte_length; ++r) {
      // At each character just one of the three parts is not zero, so OR puts them together.
      const __m128i text = _mm_or_si128(
          _mm_or_si128(_mm_shuffle_epi8(high, load_constant(text_shuffles.high_digit[r].data())),
                       _mm_shuffle_epi8(low, load_constant(text_shuffles.low_digit[r].data()))),
          load_constant(text_shuffles.punctuation[r].data()));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * r), text);
    }
  }
  // At most 15 bytes are left here, and i is also right when the loop never ran.
  return put_hex_bytes_portable(bytes.subspan(i), out);
}

#endif

}  // namespace

char* put_first_hex_byte(std::uint8_t byte, char* out) {
  // Starts after the comma and copies exactly 4 characters, so this one needs no slack.
  std::memcpy(out, hex_bytes[byte].data() + 1, hex_byte_length - 1);
  return out + hex_byte_length - 1;
}

char* put_hex_bytes(InstructionSet set, std::span<const std::uint8_t> bytes, char* out) {
#if BMP2EPD_HAS_X86_VECTORS
  if (set != InstructionSet::portable) return put_hex_bytes_ssse3(bytes, out);  // AVX2 has it too
#else
  (void)set;
#endif
  return put_hex_bytes_portable(bytes, out);
}

void append_hex_bytes(TextOutput& text, InstructionSet set, std::span<const std::uint8_t> bytes,
                      bool row_starts) {
  // The bytes go to the text this many at a time.
  constexpr std::size_t bytes_a_piece = 4096;
  // A full piece asks for 4096 * 5 + 3 = 20483 characters in one reserve().
  static_assert(bytes_a_piece * hex_byte_length + hex_text_slack <= TextOutput::most_reserved);
  while (!bytes.empty()) {
    auto piece = bytes.first(std::min(bytes_a_piece, bytes.size()));
    bytes = bytes.subspan(piece.size());
    char* out = text.reserve(piece.size() * hex_byte_length + hex_text_slack);
    // The loop runs only while bytes remain, so piece[0] exists. Clearing the flag makes later
    // pieces begin with a comma: a row of 5000 bytes goes out as 4096 and 904 with one bare first
    // byte.
    if (row_starts) {
      out = put_first_hex_byte(piece[0], out);
      piece = piece.subspan(1);
      row_starts = false;
    }
    // Commits only up to the text's end, so the slack characters are not part of the output.
    text.commit(put_hex_bytes(set, piece, out));
  }
}

}  // namespace bmp2epd
