// The compressed rows, read back through the decoder that firmware compiles (built here for the
// host): every row in order, backwards and at random equals the rows given, on pictures of every
// width from 1 to 64 bytes; damaged data is refused without a write outside the row.
#include "compress/row_compression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "bmp2epd_unpack.h"

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

// The decoder built again with each read of the data counted (counted_unpack.c).
extern "C" {
extern unsigned long bmp2epd_counted_reads;
int bmp2epd_counted_unpack_row(bmp2epd_flash data, bmp2epd_offset size, unsigned int row_bytes,
                               bmp2epd_cursor* cursor, unsigned int y, unsigned char* row);
}

namespace {

using bmp2epd::compress_rows;
using Bytes = std::vector<std::uint8_t>;

// Rows of the kinds that pictures have: paper, runs, repeated rows, stretches that change from
// the row above, repeated pieces of earlier rows, and noise of a few values.
Bytes picture(std::int64_t row_bytes, std::int64_t height, std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto below = [&](std::uint32_t n) { return static_cast<std::int64_t>(random() % n); };
  const std::uint8_t values[] = {0x00, 0xFF, 0x55, 0xAA, 0x0F, 0xC3};
  Bytes rows(static_cast<std::size_t>(row_bytes * height));
  for (std::int64_t y = 0; y < height; ++y) {
    const auto row = rows.begin() + y * row_bytes;
    const auto above = row - row_bytes;
    switch (y == 0 ? 0 : below(6)) {
      case 0:  // runs
        for (std::int64_t x = 0; x < row_bytes;) {
          const auto length = std::min(row_bytes - x, 1 + below(12));
          std::fill_n(row + x, length, values[below(6)]);
          x += length;
        }
        break;
      case 1:  // the row above
        std::copy_n(above, row_bytes, row);
        break;
      case 2: {  // the row above with a stretch changed
        std::copy_n(above, row_bytes, row);
        const auto from = below(static_cast<std::uint32_t>(row_bytes));
        for (auto x = from; x < std::min(row_bytes, from + 1 + below(5)); ++x) {
          row[x] = static_cast<std::uint8_t>(random());
        }
        break;
      }
      case 3: {  // pieces of earlier rows
        for (std::int64_t x = 0; x < row_bytes; ++x) {
          row[x] =
              rows[static_cast<std::size_t>(below(static_cast<std::uint32_t>(y)) * row_bytes + x)];
        }
        break;
      }
      case 4:  // noise of a few values
        for (std::int64_t x = 0; x < row_bytes; ++x) row[x] = values[below(3)];
        break;
      default:  // noise
        for (std::int64_t x = 0; x < row_bytes; ++x) row[x] = static_cast<std::uint8_t>(random());
        break;
    }
  }
  return rows;
}

// Reads row y as firmware does, into a row with a guard byte on each side.
Bytes read_row_at(const std::uint8_t* data, std::size_t size, std::int64_t row_bytes,
                  bmp2epd_cursor& cursor, std::int64_t y, int* status = nullptr) {
  Bytes row(static_cast<std::size_t>(row_bytes + 2), 0xA5);
  const int result =
      bmp2epd_unpack_row(data, static_cast<bmp2epd_offset>(size), static_cast<unsigned>(row_bytes),
                         &cursor, static_cast<unsigned>(y), row.data() + 1);
  if (status) *status = result;
  EXPECT_EQ(row.front(), 0xA5) << "a write before row " << y;
  EXPECT_EQ(row.back(), 0xA5) << "a write after row " << y;
  return Bytes(row.begin() + 1, row.end() - 1);
}

Bytes read_row(const Bytes& data, std::int64_t row_bytes, bmp2epd_cursor& cursor, std::int64_t y,
               int* status = nullptr) {
  return read_row_at(data.data(), data.size(), row_bytes, cursor, y, status);
}

#if defined(__unix__)
// Room for bytes that end where a page begins that may not be read, so that a read of the byte
// after them stops the test at once, in any build.
class BytesBeforeAGuard {
 public:
  explicit BytesBeforeAGuard(std::size_t most) {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    size_ = (most + page_ - 1) / page_ * page_ + page_;
    void* mapped = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return;
    memory_ = static_cast<std::uint8_t*>(mapped);
    if (mprotect(memory_ + size_ - page_, page_, PROT_NONE) != 0) {
      munmap(memory_, size_);
      memory_ = nullptr;
    }
  }
  ~BytesBeforeAGuard() {
    if (memory_ != nullptr) munmap(memory_, size_);
  }
  BytesBeforeAGuard(const BytesBeforeAGuard&) = delete;
  BytesBeforeAGuard& operator=(const BytesBeforeAGuard&) = delete;
  bool ready() const { return memory_ != nullptr; }
  // The bytes copied to end at the guard.
  const std::uint8_t* place(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t* at = memory_ + (size_ - page_) - count;
    std::copy_n(bytes, count, at);
    return at;
  }

 private:
  std::uint8_t* memory_ = nullptr;
  std::size_t page_ = 0;
  std::size_t size_ = 0;
};
#endif

Bytes row_of(const Bytes& rows, std::int64_t row_bytes, std::int64_t y) {
  return Bytes(rows.begin() + y * row_bytes, rows.begin() + (y + 1) * row_bytes);
}

// Every row in order, then backwards, then at random, each way with a cursor of its own and
// then with the cursor that the others left.
void expect_rows_read_back(const Bytes& rows, std::int64_t row_bytes, const Bytes& data) {
  const auto height = static_cast<std::int64_t>(rows.size()) / row_bytes;
  std::vector<std::int64_t> forwards(static_cast<std::size_t>(height));
  std::iota(forwards.begin(), forwards.end(), 0);
  auto backwards = forwards;
  std::reverse(backwards.begin(), backwards.end());
  auto shuffled = forwards;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  bmp2epd_cursor shared{};
  for (const auto* order : {&forwards, &backwards, &shuffled}) {
    bmp2epd_cursor own{};
    for (const auto y : *order) {
      int status = -1;
      ASSERT_EQ(read_row(data, row_bytes, own, y, &status), row_of(rows, row_bytes, y))
          << "row " << y << " of " << height;
      ASSERT_EQ(status, 0);
      ASSERT_EQ(read_row(data, row_bytes, shared, y), row_of(rows, row_bytes, y));
    }
  }
}

TEST(RowCompression, EveryWidthFrom1To64ReadsBackInAnyOrder) {
  int compressed = 0;
  for (std::int64_t row_bytes = 1; row_bytes <= 64; ++row_bytes) {
    for (const std::int64_t height : {1, 3, 17, 65}) {
      SCOPED_TRACE(std::to_string(row_bytes) + " bytes a row, " + std::to_string(height) + " rows");
      const auto rows =
          picture(row_bytes, height, static_cast<std::uint32_t>(row_bytes * 100 + height));
      const auto data = compress_rows(rows, row_bytes);
      if (!data) continue;
      ++compressed;
      EXPECT_LT(data->size(), rows.size());
      expect_rows_read_back(rows, row_bytes, *data);
    }
  }
  EXPECT_GT(compressed, 200) << "most of these pictures compress";
}

// Pictures of a panel's size: of each kind that picture() makes, and paper followed by rows that
// each change one byte of the row above, whose cheap paper leaves room in the mean cost of
// reading, so that only the bound on a chain stops the chain of changes.
struct LongPicture {
  const char* name;
  std::int64_t row_bytes;
  Bytes rows;
};
std::vector<LongPicture> long_pictures() {
  Bytes slow_change(std::size_t{100} * 480, 0x00);
  for (std::size_t y = 400; y < 480; ++y) {
    std::copy_n(slow_change.begin() + static_cast<std::ptrdiff_t>((y - 1) * 100), 100,
                slow_change.begin() + static_cast<std::ptrdiff_t>(y * 100));
    slow_change[y * 100 + y * 7 % 100] = static_cast<std::uint8_t>(y);
  }
  return {{"a badge's grey", 74, picture(74, 128, 1)},
          {"a panel's red", 100, picture(100, 480, 2)},
          {"a wide panel", 300, picture(300, 301, 3)},
          {"a slow change", 100, slow_change}};
}

TEST(RowCompression, LongPicturesOfEachKindReadBack) {
  for (const auto& c : long_pictures()) {
    SCOPED_TRACE(c.name);
    const auto& rows = c.rows;
    const auto data = compress_rows(rows, c.row_bytes);
    ASSERT_TRUE(data);
    expect_rows_read_back(rows, c.row_bytes, *data);
  }
}

// The bytes of the data that reading row y reads, through the cursor given.
unsigned long bytes_read(const Bytes& data, std::int64_t row_bytes, bmp2epd_cursor& cursor,
                         std::int64_t y) {
  Bytes row(static_cast<std::size_t>(row_bytes));
  bmp2epd_counted_reads = 0;
  EXPECT_EQ(bmp2epd_counted_unpack_row(data.data(), static_cast<bmp2epd_offset>(data.size()),
                                       static_cast<unsigned>(row_bytes), &cursor,
                                       static_cast<unsigned>(y), row.data()),
            0);
  return bmp2epd_counted_reads;
}

// What reading a row costs stays bounded: read in order, a row reads no more than about twice
// its bytes of data, however long the chain of rows made from the row above that it ends; read
// alone, no more than that for each row from its part of the index on.
TEST(RowCompression, ReadingAnyRowReadsABoundedPartOfTheData) {
  for (const auto& c : long_pictures()) {
    SCOPED_TRACE(c.name);
    const auto& rows = c.rows;
    const auto data = compress_rows(rows, c.row_bytes);
    ASSERT_TRUE(data);
    const unsigned long row_most = 2 * static_cast<unsigned long>(c.row_bytes) + 16;
    const unsigned long part_rows = 1UL << (*data)[1];
    bmp2epd_cursor in_order{};
    const auto height = static_cast<std::int64_t>(rows.size()) / c.row_bytes;
    for (std::int64_t y = 0; y < height; ++y) {
      ASSERT_LE(bytes_read(*data, c.row_bytes, in_order, y), row_most) << "row " << y;
      bmp2epd_cursor alone{};
      ASSERT_LE(bytes_read(*data, c.row_bytes, alone, y), (part_rows + 1) * row_most)
          << "row " << y;
    }
  }
}

TEST(RowCompression, PaperShrinksToAFewBytesAndNoiseIsNotCompressed) {
  const Bytes paper(std::size_t{100} * 480, 0x00);
  const auto data = compress_rows(paper, 100);
  ASSERT_TRUE(data);
  EXPECT_LT(data->size(), 40U);
  expect_rows_read_back(paper, 100, *data);

  Bytes noise(std::size_t{100} * 480);
  std::mt19937 random(3);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
  EXPECT_FALSE(compress_rows(noise, 100)) << "noise would grow";
}

// A bar chart whose bars are a checkered grey: each row is the row two above, not the row just
// above, and every row begins with the paper that the rows before have too. Such rows copy one
// row written whole in a few bytes each, where the bars made anew take about 12 a row.
TEST(RowCompression, RowsThatComeAgainFurtherDownAreCopiedWhole) {
  constexpr std::int64_t row_bytes = 100;
  constexpr std::int64_t height = 480;
  std::mt19937 random(11);
  std::vector<std::int64_t> bar_heights(24);
  for (auto& bar : bar_heights) bar = 10 + static_cast<std::int64_t>(random() % 390);
  Bytes rows(static_cast<std::size_t>(row_bytes * height), 0x00);
  for (std::int64_t y = 0; y < height - 20; ++y) {
    for (std::size_t bar = 0; bar < bar_heights.size(); ++bar) {
      if (height - 20 - y >= bar_heights[bar]) continue;
      const auto at = rows.begin() + y * row_bytes + 2 + static_cast<std::int64_t>(bar) * 4;
      std::fill_n(at, 3, y % 2 == 0 ? 0x55 : 0xAA);
    }
  }
  const auto data = compress_rows(rows, row_bytes);
  ASSERT_TRUE(data);
  EXPECT_LT(data->size(), 3000U);
  expect_rows_read_back(rows, row_bytes, *data);
}

TEST(RowCompression, RowsBeyondTheFormatsNumbersAreNotCompressed) {
  EXPECT_FALSE(compress_rows(Bytes(65536, 0), 65536));
  EXPECT_FALSE(compress_rows(Bytes(65536, 0), 1));
  EXPECT_TRUE(compress_rows(Bytes(65535, 0), 65535));
  EXPECT_TRUE(compress_rows(Bytes(65535, 0), 1));
  EXPECT_FALSE(compress_rows(Bytes(), 1));
}

// Damaged data: every cut and every flipped bit gives a row of the right length or a refusal,
// never a write outside the row or a read outside the data (the sanitizers watch).
TEST(RowCompression, DamagedDataNeverReadsOrWritesOutside) {
  const std::int64_t row_bytes = 9;
  const auto rows = picture(row_bytes, 33, 11);
  const auto data = compress_rows(rows, row_bytes);
  ASSERT_TRUE(data);
  for (std::size_t size = 0; size < data->size(); ++size) {
    const Bytes cut(data->begin(), data->begin() + static_cast<std::ptrdiff_t>(size));
    bmp2epd_cursor cursor{};
    for (std::int64_t y = 0; y < 33; ++y) read_row(cut, row_bytes, cursor, y);
  }
#if defined(__unix__)
  // Each cut again, its last byte against a page that may not be read.
  BytesBeforeAGuard guarded(data->size());
  ASSERT_TRUE(guarded.ready());
  for (std::size_t size = 0; size <= data->size(); ++size) {
    const std::uint8_t* cut = guarded.place(data->data(), size);
    bmp2epd_cursor cursor{};
    for (std::int64_t y = 0; y < 33; ++y) read_row_at(cut, size, row_bytes, cursor, y);
  }
#endif
  for (std::size_t bit = 0; bit < 8 * data->size(); ++bit) {
    auto flipped = *data;
    flipped[bit / 8] = static_cast<std::uint8_t>(flipped[bit / 8] ^ (1U << (bit % 8)));
    bmp2epd_cursor cursor{};
    for (std::int64_t y = 0; y < 33; y += 4) read_row(flipped, row_bytes, cursor, y);
  }
}

// A copy may not reach back before the records, into the index and the head: data made by hand
// of a head, one index entry and a record that is one such copy is refused.
TEST(RowCompression, ACopyBeforeTheRecordsIsRefused) {
  // Mark, spacing 0, records at 11, no literals; the entry: record 0, row 0. The record: a copy
  // (14) of 20 nibbles back (nibbles 8|2, 4: 2 x 8 + 4), 2 bytes long (0).
  const Bytes data = {BMP2EPD_FORMAT_MARK, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0, 0xEA, 0x40};
  for (const std::int64_t back_nibbles : {20, 3}) {
    SCOPED_TRACE(back_nibbles);
    Bytes damaged = data;
    if (back_nibbles == 3) damaged[11] = 0xE3;  // 3 back: from the nibble after the number
    bmp2epd_cursor cursor{};
    int status = 0;
    EXPECT_EQ(read_row(damaged, 2, cursor, 0, &status), Bytes(2, 0));
    EXPECT_EQ(status, 1);
  }
}

TEST(RowCompression, DataOfAnotherVersionIsRefusedAsZeros) {
  const Bytes rows(std::size_t{8} * 5, 0x55);
  auto data = compress_rows(rows, 8);
  ASSERT_TRUE(data);
  ASSERT_EQ((*data)[0], BMP2EPD_FORMAT_MARK);
  (*data)[0] = 0xB0 | (BMP2EPD_UNPACK_FORMAT + 1);
  bmp2epd_cursor cursor{};
  int status = 0;
  EXPECT_EQ(read_row(*data, 8, cursor, 2, &status), Bytes(8, 0));
  EXPECT_EQ(status, 1);
}

}  // namespace
