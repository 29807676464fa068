#include "planes/row_packer.h"

#include <array>
#include <cstring>

#include "planes/pixel_class.h"
#include "planes/plane_layout.h"

#if BMP2EPD_HAS_SSSE3
#include <tmmintrin.h>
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

#if BMP2EPD_HAS_SSSE3

// Sixteen pixels at a time: three shuffles gather the sixteen blue, green and red values into
// a register each, comparisons put each channel in its bands, and the pixels' grey levels and
// red flags are packed into their plane bytes in the registers.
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

__attribute__((target("ssse3"))) inline __m128i bytes_of(unsigned value) {
  return _mm_set1_epi8(static_cast<char>(value));
}

// Byte masks of the bands, by unsigned saturating subtraction: x - y is 0 exactly when x <= y.
__attribute__((target("ssse3"))) inline __m128i is_zero(__m128i v) {
  return _mm_cmpeq_epi8(v, _mm_setzero_si128());
}
__attribute__((target("ssse3"))) inline __m128i in_low_band(__m128i v) {
  return is_zero(_mm_subs_epu8(v, bytes_of(low_band_last)));
}
__attribute__((target("ssse3"))) inline __m128i in_high_band(__m128i v) {
  return is_zero(_mm_subs_epu8(bytes_of(high_band_first), v));
}
__attribute__((target("ssse3"))) inline __m128i in_mid_band(__m128i v) {
  // Below the band the wrapped difference is above its width.
  const __m128i from_first = _mm_sub_epi8(v, bytes_of(mid_band_first));
  return is_zero(_mm_subs_epu8(from_first, bytes_of(mid_band_last - mid_band_first)));
}

// Where mask is set, the grey level of the class set.
__attribute__((target("ssse3"))) inline __m128i level_where(__m128i mask, std::uint8_t set) {
  return _mm_and_si128(mask, bytes_of(channel_tables.grey_level[set]));
}

__attribute__((target("ssse3"))) void pack_row_ssse3(const std::uint8_t* pixel,
                                                     std::size_t width, PlaneRows out) {
  std::uint8_t* grey = out.grey;
  std::uint8_t* red = out.red;
  std::size_t x = 0;
  for (; x + vector_pixels <= width; x += vector_pixels, pixel += 3 * vector_pixels) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel + 32));
    const __m128i blue = gather_channel(0, a, b, c);
    const __m128i green = gather_channel(1, a, b, c);
    const __m128i red_channel = gather_channel(2, a, b, c);
    const __m128i high_red = in_high_band(red_channel);
    // Red: high red, low green and blue. White: all three high. Mid grey: all three mid.
    const __m128i is_red = _mm_and_si128(_mm_and_si128(in_low_band(blue), in_low_band(green)),
                                         high_red);
    const __m128i is_white =
        _mm_and_si128(_mm_and_si128(in_high_band(blue), in_high_band(green)), high_red);
    const __m128i is_mid_grey = _mm_and_si128(
        _mm_and_si128(in_mid_band(blue), in_mid_band(green)), in_mid_band(red_channel));
    const __m128i is_dark =
        _mm_andnot_si128(_mm_or_si128(_mm_or_si128(is_red, is_white), is_mid_grey),
                         _mm_set1_epi8(-1));
    const __m128i levels = _mm_or_si128(
        _mm_or_si128(level_where(is_red, red_class), level_where(is_white, white_class)),
        _mm_or_si128(level_where(is_mid_grey, mid_grey_class), level_where(is_dark, 0)));
    // Levels times their weights, summed by pairs and then by fours: each four's grey byte.
    const __m128i pairs = _mm_maddubs_epi16(levels, load_constant(grey_weights));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi16(1));
    const auto grey_bytes = static_cast<std::uint32_t>(
        _mm_cvtsi128_si32(_mm_shuffle_epi8(fours, load_constant(grey_gather))));
    std::memcpy(grey, &grey_bytes, sizeof grey_bytes);
    grey += sizeof grey_bytes;
    const auto red_bytes = static_cast<std::uint16_t>(
        _mm_movemask_epi8(_mm_shuffle_epi8(is_red, load_constant(red_order))));
    std::memcpy(red, &red_bytes, sizeof red_bytes);
    red += sizeof red_bytes;
  }
  // Sixteen pixels fill whole bytes of both planes, so the rest starts on a byte of each.
  if (x != width) pack_row_portable(pixel, width - x, {grey, red});
}

#endif

}  // namespace

void pack_row(InstructionSet set, const std::uint8_t* pixels, std::size_t width, PlaneRows out) {
#if BMP2EPD_HAS_SSSE3
  if (set == InstructionSet::ssse3) {
    pack_row_ssse3(pixels, width, out);
    return;
  }
#else
  (void)set;
#endif
  pack_row_portable(pixels, width, out);
}

}  // namespace bmp2epd
