#include "planes/row_packer.h"

#include <array>
#include <cstring>

#include "planes/pixel_class.h"
#include "planes/plane_layout.h"

#if BMP2EPD_HAS_X86_VECTORS
#include <immintrin.h>
#endif

namespace bmp2epd {

namespace {

// Tables that convert a row at a few instructions a pixel. The compiler computes them from
// pixel_class.h's definitions, so that they cannot disagree with them and a run spends
// nothing on building them.
//
// Four pixels of a byte of the grey plane are classified side by side in one 12-bit word,
// 3 bits (a class set) for each, the leftmost pixel in the lowest bits: pixel k's set is
// red[k][R] & green_blue[B | G << 8], already in its slot, so the four are simply ORed.
struct RowTables {
  // The red channel's class set, shifted into slot k (bits 3k to 3k + 2).
  std::array<std::array<std::uint16_t, 256>, 4> red{};
  // What green and blue leave possible together, copied into all four slots. The index is
  // the little-endian 16-bit value of the pixel's first two stored bytes, blue then green.
  std::array<std::uint16_t, 65536> green_blue{};
  // For a 12-bit word of four class sets: their grey byte in bits 0-7 and their four red
  // bits in bits 8-11, the leftmost pixel in the highest bit of each.
  std::array<std::uint16_t, 4096> four_pixels{};
};

constexpr unsigned slot_bits = 3;
constexpr unsigned all_slots = 0b001'001'001'001;  // times a class set: that set in every slot

constexpr RowTables make_row_tables() {
  RowTables t;
  for (unsigned k = 0; k < 4; ++k) {
    for (std::size_t r = 0; r < 256; ++r) {
      t.red[k][r] = static_cast<std::uint16_t>(channel_tables.red[r] << (slot_bits * k));
    }
  }
  // Green in the high byte, blue in the low one. Plain pointer steps keep the 65536 entries
  // within what compilers evaluate at compile time by default.
  std::uint16_t* entry = t.green_blue.data();
  for (const unsigned green : channel_tables.green_blue) {
    for (const unsigned blue : channel_tables.green_blue) {
      *entry++ = static_cast<std::uint16_t>((green & blue) * all_slots);
    }
  }
  for (std::size_t word = 0; word < t.four_pixels.size(); ++word) {
    unsigned grey = 0;
    unsigned red = 0;
    for (unsigned k = 0; k < 4; ++k) {
      const std::size_t sets = (word >> (slot_bits * k)) & 7;
      grey |= unsigned{channel_tables.grey_level[sets]} << grey_shift_of(k);
      red |= unsigned{(sets & red_class) != 0} << (3 - k);
    }
    t.four_pixels[word] = static_cast<std::uint16_t>(grey | red << 8);
  }
  return t;
}

constexpr RowTables row_tables = make_row_tables();

// The class set of the pixel whose stored bytes start at pixel, in slot k.
inline unsigned class_set_in_slot(const std::uint8_t* pixel, unsigned k) {
  return row_tables.red[k][pixel[2]] &
         row_tables.green_blue[static_cast<std::size_t>(pixel[0] | pixel[1] << 8)];
}

// The grey byte and red bits of four pixels, as four_pixels gives them.
inline unsigned four_pixels_at(const std::uint8_t* pixel) {
  return row_tables.four_pixels[class_set_in_slot(pixel, 0) | class_set_in_slot(pixel + 3, 1) |
                                class_set_in_slot(pixel + 6, 2) | class_set_in_slot(pixel + 9, 3)];
}

void pack_row_portable(const std::uint8_t* pixel, std::size_t width, PlaneRows out) {
  std::uint8_t* grey = out.grey;
  std::uint8_t* red = out.red;
  std::size_t x = 0;
  for (; x + 8 <= width; x += 8, pixel += 24) {
    const unsigned left = four_pixels_at(pixel);
    const unsigned right = four_pixels_at(pixel + 12);
    *grey++ = static_cast<std::uint8_t>(left);
    *grey++ = static_cast<std::uint8_t>(right);
    *red++ = static_cast<std::uint8_t>((left >> 8) << 4 | right >> 8);
  }
  if (x == width) return;
  // The last 1 to 7 pixels. White stands in for the missing ones: it is 0 in both planes, so
  // a partly filled byte keeps its pixels in the high bits and zeros below.
  unsigned left_word = white_class * all_slots;
  unsigned right_word = white_class * all_slots;
  for (std::size_t i = 0; x + i < width; ++i, pixel += 3) {
    const auto k = static_cast<unsigned>(i % 4);
    unsigned& word = i < 4 ? left_word : right_word;
    word = (word & ~(7u << (slot_bits * k))) | class_set_in_slot(pixel, k);
  }
  const unsigned left = row_tables.four_pixels[left_word];
  const unsigned right = row_tables.four_pixels[right_word];
  *grey++ = static_cast<std::uint8_t>(left);
  if (width - x > 4) *grey = static_cast<std::uint8_t>(right);
  *red = static_cast<std::uint8_t>((left >> 8) << 4 | right >> 8);
}

#if BMP2EPD_HAS_X86_VECTORS

// Sixteen pixels at a time (SSSE3) or twice sixteen (AVX2, one sixteen in each half of a
// register): three shuffles gather the sixteen blue, green and red values into a register
// each, comparisons put each channel in its bands, and the pixels' grey levels and red flags
// are packed into their plane bytes in the registers.
constexpr std::size_t vector_pixels = 16;

using ByteVector = std::array<std::int8_t, 16>;

// Which bytes of the three 16-byte loads hold channel c of pixels 0 to 15: the shuffle for
// load k takes those that lie in it and zeros (a set top bit) the rest.
constexpr std::array<std::array<ByteVector, 3>, 3> make_channel_gathers() {
  std::array<std::array<ByteVector, 3>, 3> shuffles{};
  for (std::size_t channel = 0; channel < 3; ++channel) {
    for (std::size_t load = 0; load < 3; ++load) {
      for (std::size_t pixel = 0; pixel < vector_pixels; ++pixel) {
        const std::size_t byte = 3 * pixel + channel;
        shuffles[channel][load][pixel] =
            byte / 16 == load ? static_cast<std::int8_t>(byte % 16) : std::int8_t{-128};
      }
    }
  }
  return shuffles;
}
alignas(16) constexpr auto channel_gathers = make_channel_gathers();

// Each grey level's weight in its byte: multiplied and summed, four levels make the byte.
constexpr ByteVector make_grey_weights() {
  ByteVector weights{};
  for (std::size_t pixel = 0; pixel < vector_pixels; ++pixel) {
    weights[pixel] = static_cast<std::int8_t>(1 << grey_shift_of(static_cast<std::int64_t>(pixel)));
  }
  return weights;
}
alignas(16) constexpr auto grey_weights = make_grey_weights();

// The sum of each group of four is in the first byte of its 32 bits: those four bytes, first.
constexpr ByteVector make_grey_gather() {
  ByteVector shuffle{};
  for (std::size_t i = 0; i < vector_pixels; ++i) {
    shuffle[i] = i < 4 ? static_cast<std::int8_t>(4 * i) : std::int8_t{-128};
  }
  return shuffle;
}
alignas(16) constexpr auto grey_gather = make_grey_gather();

// Orders each red byte's eight pixels so that the top bits of the bytes, taken in order, are
// that red byte.
constexpr ByteVector make_red_order() {
  ByteVector shuffle{};
  for (std::size_t pixel = 0; pixel < vector_pixels; ++pixel) {
    const auto in_byte = static_cast<std::int64_t>(pixel % red_pixels_a_byte);
    shuffle[pixel - pixel % red_pixels_a_byte + red_shift_of(in_byte)] =
        static_cast<std::int8_t>(pixel);
  }
  return shuffle;
}
alignas(16) constexpr auto red_order = make_red_order();

// The classes, written once for both widths in the compilers' own vector types, which the
// SSSE3 and AVX2 functions below compile with their instructions.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Bytes32 = std::uint8_t __attribute__((vector_size(32)));

template <typename Bytes>
struct Classified {
  Bytes is_red;  // all ones where red
  Bytes levels;  // each pixel's grey level
};

template <typename Bytes>
[[gnu::always_inline]] inline void classify(const Bytes& blue, const Bytes& green, const Bytes& red,
                                            Classified<Bytes>& out) {
  const auto high_red = reinterpret_cast<Bytes>(red >= high_band_first);
  // Red: high red, low green and blue. White: all three high. Mid grey: all three mid.
  const auto is_red =
      reinterpret_cast<Bytes>((blue <= low_band_last) & (green <= low_band_last)) & high_red;
  const auto is_white =
      reinterpret_cast<Bytes>((blue >= high_band_first) & (green >= high_band_first)) & high_red;
  const auto is_mid_grey = reinterpret_cast<Bytes>(
      (blue >= mid_band_first) & (blue <= mid_band_last) & (green >= mid_band_first) &
      (green <= mid_band_last) & (red >= mid_band_first) & (red <= mid_band_last));
  const Bytes is_dark = ~(is_red | is_white | is_mid_grey);
  const auto& level = channel_tables.grey_level;  // by class set; dark is the empty set
  out.is_red = is_red;
  out.levels = (is_red & level[red_class]) | (is_white & level[white_class]) |
               (is_mid_grey & level[mid_grey_class]) | (is_dark & level[0]);
}

__attribute__((target("ssse3"))) inline __m128i load_constant(const ByteVector& bytes) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes.data()));
}

__attribute__((target("ssse3"))) inline __m128i gather_channel(std::size_t channel, __m128i a,
                                                               __m128i b, __m128i c) {
  const auto& shuffles = channel_gathers[channel];
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, load_constant(shuffles[0])),
                                   _mm_shuffle_epi8(b, load_constant(shuffles[1]))),
                      _mm_shuffle_epi8(c, load_constant(shuffles[2])));
}

__attribute__((target("ssse3"))) void pack_row_ssse3(const std::uint8_t* pixel, std::size_t width,
                                                     PlaneRows out) {
  std::uint8_t* grey = out.grey;
  std::uint8_t* red = out.red;
  std::size_t x = 0;
  for (; x + vector_pixels <= width; x += vector_pixels, pixel += 3 * vector_pixels) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel + 32));
    Classified<Bytes16> classes;
    classify(reinterpret_cast<Bytes16>(gather_channel(0, a, b, c)),
             reinterpret_cast<Bytes16>(gather_channel(1, a, b, c)),
             reinterpret_cast<Bytes16>(gather_channel(2, a, b, c)), classes);
    // Levels times their weights, summed by pairs and then by fours: each four's grey byte.
    const __m128i pairs =
        _mm_maddubs_epi16(reinterpret_cast<__m128i>(classes.levels), load_constant(grey_weights));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi16(1));
    const auto grey_bytes = static_cast<std::uint32_t>(
        _mm_cvtsi128_si32(_mm_shuffle_epi8(fours, load_constant(grey_gather))));
    std::memcpy(grey, &grey_bytes, sizeof grey_bytes);
    grey += sizeof grey_bytes;
    const auto red_bytes = static_cast<std::uint16_t>(_mm_movemask_epi8(
        _mm_shuffle_epi8(reinterpret_cast<__m128i>(classes.is_red), load_constant(red_order))));
    std::memcpy(red, &red_bytes, sizeof red_bytes);
    red += sizeof red_bytes;
  }
  // Sixteen pixels fill whole bytes of both planes, so the rest starts on a byte of each.
  if (x != width) pack_row_portable(pixel, width - x, {grey, red});
}

// The same constant in both halves.
__attribute__((target("avx2"))) inline __m256i load_constant_twice(const ByteVector& bytes) {
  return _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(bytes.data())));
}

// Sixteen bytes from first in the low half, sixteen from second in the high one.
__attribute__((target("avx2"))) inline __m256i load_halves(const std::uint8_t* first,
                                                           const std::uint8_t* second) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)), 1);
}

__attribute__((target("avx2"))) inline __m256i gather_channel_twice(std::size_t channel, __m256i a,
                                                                    __m256i b, __m256i c) {
  const auto& shuffles = channel_gathers[channel];
  return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(a, load_constant_twice(shuffles[0])),
                                         _mm256_shuffle_epi8(b, load_constant_twice(shuffles[1]))),
                         _mm256_shuffle_epi8(c, load_constant_twice(shuffles[2])));
}

__attribute__((target("avx2"))) void pack_row_avx2(const std::uint8_t* pixel, std::size_t width,
                                                   PlaneRows out) {
  constexpr std::size_t pixels = 2 * vector_pixels;
  constexpr std::size_t half = 3 * vector_pixels;  // the bytes of one sixteen
  std::uint8_t* grey = out.grey;
  std::uint8_t* red = out.red;
  std::size_t x = 0;
  for (; x + pixels <= width; x += pixels, pixel += 3 * pixels) {
    const __m256i a = load_halves(pixel, pixel + half);
    const __m256i b = load_halves(pixel + 16, pixel + half + 16);
    const __m256i c = load_halves(pixel + 32, pixel + half + 32);
    Classified<Bytes32> classes;
    classify(reinterpret_cast<Bytes32>(gather_channel_twice(0, a, b, c)),
             reinterpret_cast<Bytes32>(gather_channel_twice(1, a, b, c)),
             reinterpret_cast<Bytes32>(gather_channel_twice(2, a, b, c)), classes);
    const __m256i pairs = _mm256_maddubs_epi16(reinterpret_cast<__m256i>(classes.levels),
                                               load_constant_twice(grey_weights));
    const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
    const __m256i gathered = _mm256_shuffle_epi8(fours, load_constant_twice(grey_gather));
    const std::uint32_t halves_grey[2] = {
        static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(gathered))),
        static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(gathered, 1)))};
    std::memcpy(grey, halves_grey, sizeof halves_grey);
    grey += sizeof halves_grey;
    const auto red_bytes = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_shuffle_epi8(
        reinterpret_cast<__m256i>(classes.is_red), load_constant_twice(red_order))));
    std::memcpy(red, &red_bytes, sizeof red_bytes);
    red += sizeof red_bytes;
  }
  if (x != width) pack_row_ssse3(pixel, width - x, {grey, red});
}

#endif

}  // namespace

void pack_row(InstructionSet set, const std::uint8_t* pixels, std::size_t width, PlaneRows out) {
#if BMP2EPD_HAS_X86_VECTORS
  switch (set) {
    case InstructionSet::portable: break;
    case InstructionSet::ssse3: pack_row_ssse3(pixels, width, out); return;
    case InstructionSet::avx2: pack_row_avx2(pixels, width, out); return;
  }
#else
  (void)set;
#endif
  pack_row_portable(pixels, width, out);
}

}  // namespace bmp2epd
