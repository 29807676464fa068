// Compressed rows for firmware: the data that firmware/bmp2epd_unpack.c reads back a row at a
// time, with no memory but a few dozen bytes of stack. docs/compressed_format.md describes it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bmp2epd_unpack.h"

namespace bmp2epd {

// The format's limits, from the decoder's header, which says why each is.
inline constexpr std::int64_t compressed_rows_limit = BMP2EPD_MOST_ROWS;
inline constexpr std::int64_t compressed_row_bytes_limit = BMP2EPD_MOST_ROW_BYTES;
inline constexpr std::int64_t compressed_records_bytes_limit = BMP2EPD_MOST_RECORD_BYTES + 1;
inline constexpr std::int64_t compressed_avr_bytes_limit = BMP2EPD_MOST_AVR_BYTES;

// The data for height rows of row_bytes each (rows.size() == row_bytes * height), or nothing
// where it would hold no fewer bytes than the rows themselves, or where the rows pass the limits
// above.
std::optional<std::vector<std::uint8_t>> compress_rows(std::span<const std::uint8_t> rows,
                                                       std::int64_t row_bytes);

// Where the records of compress_rows' data begin: the bytes before them are its head, its table
// of literals and its index.
std::int64_t compressed_records_at(std::span<const std::uint8_t> data);

}  // namespace bmp2epd
