// The encoder of compressed rows and the decoder that firmware compiles: the input's first byte
// gives the bytes of a row, the rest are the rows. Whatever the encoder writes, the decoder must
// give back every row, in order, backwards and scattered; and the input taken as compressed data
// must never make the decoder read or write outside it or the row.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bmp2epd_unpack.h"
#include "compress/row_compression.h"

namespace {

// Decodes row y into a row with guard bytes on each side, which must stay.
std::vector<std::uint8_t> decoded(const std::uint8_t* data, std::size_t size, unsigned row_bytes,
                                  bmp2epd_cursor& cursor, unsigned y) {
  constexpr std::uint8_t guard = 0xA5;
  std::vector<std::uint8_t> row(row_bytes + 2, guard);
  bmp2epd_unpack_row(data, static_cast<bmp2epd_offset>(size), row_bytes, &cursor, y,
                     row.data() + 1);
  if (row.front() != guard || row.back() != guard) std::abort();
  return {row.begin() + 1, row.end() - 1};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  if (size < 2) return 0;
  const unsigned row_bytes = 1 + input[0] % 64;
  const std::size_t height = (size - 1) / row_bytes;
  if (height == 0) return 0;
  const std::vector<std::uint8_t> rows(input + 1, input + 1 + height * row_bytes);

  // Damaged data: the input itself, as if it were compressed rows.
  bmp2epd_cursor damaged{};
  for (unsigned y = 0; y < 4; ++y) decoded(input, size, row_bytes, damaged, y);

  const auto data = bmp2epd::compress_rows(rows, row_bytes);
  if (!data) return 0;
  const auto expect_row = [&](bmp2epd_cursor& cursor, std::size_t y) {
    const auto row =
        decoded(data->data(), data->size(), row_bytes, cursor, static_cast<unsigned>(y));
    if (std::memcmp(row.data(), rows.data() + y * row_bytes, row_bytes) != 0) std::abort();
  };
  bmp2epd_cursor cursor{};
  for (std::size_t y = 0; y < height; ++y) expect_row(cursor, y);
  for (std::size_t y = height; y-- > 0;) expect_row(cursor, y);
  for (std::size_t i = 0; i < height; ++i) expect_row(cursor, (i * 7919) % height);
  return 0;
}
