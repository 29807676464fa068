// Compressed rows for firmware: the data that firmware/bmp2epd_unpack.c reads back a row at a
// time, with no memory but a few dozen bytes of stack. docs/compressed_format.md describes it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace bmp2epd {

// Numbers in the data are of 16 bits, so that an 8-bit AVR reads them as its int.
inline constexpr std::int64_t compressed_rows_limit = 65535;
inline constexpr std::int64_t compressed_row_bytes_limit = 65535;
// The index's offsets into the records are of 24 bits.
inline constexpr std::int64_t compressed_records_bytes_limit = std::int64_t{1} << 24;
// An AVR reads the data with 16-bit offsets.
inline constexpr std::int64_t compressed_avr_bytes_limit = 65535;

// The data for height rows of row_bytes each (rows.size() == row_bytes * height), or nothing
// where it would hold no fewer bytes than the rows themselves, or where the rows pass the limits
// above.
std::optional<std::vector<std::uint8_t>> compress_rows(std::span<const std::uint8_t> rows,
                                                       std::int64_t row_bytes);

// Where the records of compress_rows' data begin: the bytes before them are its head, its table
// of literals and its index.
std::int64_t compressed_records_at(std::span<const std::uint8_t> data);

}  // namespace bmp2epd
