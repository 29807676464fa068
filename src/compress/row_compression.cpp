#include "compress/row_compression.h"

#include <algorithm>
#include <array>
#include <deque>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace bmp2epd {

namespace {

// The format's numbers, from the decoder's header.
constexpr std::uint8_t format_mark = BMP2EPD_FORMAT_MARK;
static_assert(format_mark == 0xB0 + BMP2EPD_UNPACK_FORMAT);
constexpr std::size_t head_bytes = BMP2EPD_HEAD_BYTES;
constexpr std::size_t index_entry_bytes = BMP2EPD_INDEX_ENTRY_BYTES;
constexpr std::size_t short_literals = BMP2EPD_SHORT_LITERALS;
constexpr std::size_t literal_table_size = BMP2EPD_LITERALS;
constexpr unsigned long_literal_code = BMP2EPD_CODE_LONG_LITERAL;
constexpr unsigned raw_literal_code = BMP2EPD_CODE_RAW_LITERAL;
constexpr unsigned run_code = BMP2EPD_CODE_RUN;
constexpr unsigned copy_code = BMP2EPD_CODE_COPY;
constexpr unsigned keep_code = BMP2EPD_CODE_KEEP;
constexpr int deepest_copy = BMP2EPD_DEEPEST_COPY;
// How far back a copy reaches, in nibbles: its number is of 16 bits, and the decoder adds one.
constexpr std::int64_t copy_reach = 65534;
// A copy decodes again what it copies, which costs a firmware more than literals: a copy holds
// at least this many bytes, and saves at least this many nibbles more than its literals would
// (fewer make photos slower to read for a few bytes).
constexpr std::int64_t shortest_copy = 3;
constexpr std::int64_t least_copy_saving = 3;
// The most recent places with the same two bytes that a copy is looked for at.
constexpr std::size_t copy_candidates = 48;
// The index's places are of 24 bits.
constexpr std::int64_t records_bytes_limit = compressed_records_bytes_limit;
// Rows between index entries: at least this many, and more until the index is at most a
// thirty-second of the records.
constexpr int least_index_spacing = 3;
constexpr std::size_t records_per_index_byte = 32;

// A row made from the row above is decoded with every row back to the one that its chain
// starts from, each time it is read. The cost of reading is counted in weights of each piece
// that follow the AVR decoder's cycles roughly (a literal's is 30 a nibble). A chain ends where
// its cost passes the first budget, or where the rows so far would cost more than the second on
// average when read in order: pictures whose rows are cheap keep their long chains, photos do
// not. bench/compression chose the budgets, the smallest that keep the pictures' sizes near
// their best.
constexpr std::int64_t cycles_a_record = 80;
constexpr std::int64_t cycles_a_literal = 30;
constexpr std::int64_t cycles_a_token = 110;
constexpr std::int64_t cycles_a_copy = 300;
constexpr std::int64_t in_order_budget_a_byte = 80;
constexpr std::int64_t in_order_budget_a_row = 300;
constexpr std::int64_t in_order_mean_budget_a_byte = 30;
constexpr std::int64_t in_order_mean_budget_a_row = 100;

int number_nibbles(std::uint32_t value) {
  int nibbles = 1;
  for (; value >= 8; value >>= 3) ++nibbles;
  return nibbles;
}

class NibbleWriter {
 public:
  // Nibbles from the first, twice the bytes less one where the last byte is half written.
  std::int64_t place() const {
    return 2 * static_cast<std::int64_t>(bytes_.size()) - (half_ ? 1 : 0);
  }
  void put(unsigned nibble) {
    if (half_) {
      bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | nibble);
    } else {
      bytes_.push_back(static_cast<std::uint8_t>(nibble << 4));
    }
    half_ = !half_;
  }
  // In exactly the nibbles given: leading nibbles of zeros read as nothing.
  void number(std::uint32_t value, int nibbles) {
    for (int i = nibbles - 1; i >= 0; --i) {
      put(((value >> (3 * i)) & 7U) | (i != 0 ? 8U : 0U));
    }
  }
  void number(std::uint32_t value) { number(value, number_nibbles(value)); }
  void align() { half_ = false; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  bool half_ = false;
};

enum class TokenKind { literal, run, copy, keep };

struct Token {
  TokenKind kind;
  std::int64_t x;           // where in the row its bytes start
  std::int64_t length;      // bytes
  std::int64_t source = 0;  // a copy's source: the place of the token it decodes again
  int depth = 0;            // a copy's: how many copies deep its bytes are made
  std::int64_t cycles = 0;
};

// A token of the data that a copy may decode again. Small, since there is one a token.
struct Source {
  std::int64_t place;
  std::int32_t y;
  std::int32_t x;
  std::int32_t end_x;  // where the tokens that follow it without a keep end
  std::int32_t depth;
  std::int64_t cycles;
};

class Encoder {
 public:
  Encoder(std::span<const std::uint8_t> rows, std::int64_t row_bytes)
      : rows_(rows),
        row_bytes_(row_bytes),
        height_(static_cast<std::int64_t>(rows.size()) / row_bytes),
        by_first_bytes_(1 << 16) {
    choose_literals();
  }

  std::optional<std::vector<std::uint8_t>> encode();

 private:
  std::span<const std::uint8_t> row(std::int64_t y) const {
    return rows_.subspan(static_cast<std::size_t>(y * row_bytes_),
                         static_cast<std::size_t>(row_bytes_));
  }
  void choose_literals();
  int literal_nibbles(std::uint8_t byte) const { return literal_nibbles_[byte]; }
  int copy_nibbles(std::int64_t place, const Token& token) const;
  int token_nibbles(std::int64_t place, const Token& token) const;
  // The tokens for bytes [from, to) of row y, written from place on, which they move on.
  // Its copies are at most deepest deep.
  std::vector<Token> plan_span(std::int64_t y, std::int64_t from, std::int64_t to,
                               std::int64_t& place, int deepest = deepest_copy) const;
  std::vector<Token> plan_delta(std::int64_t y, std::int64_t& place) const;
  void write_tokens(std::int64_t y, const std::vector<Token>& tokens, bool delta);
  void write_same(std::int64_t rows);
  // What the tokens from sources_[index] on that a copy of length bytes decodes again add up
  // to: the deepest of them, and their cycles.
  struct Copied {
    int depth = 0;
    std::int64_t cycles = 0;
  };
  Copied copied(std::size_t index, std::int64_t length) const;

  std::span<const std::uint8_t> rows_;
  std::int64_t row_bytes_;
  std::int64_t height_;
  std::vector<std::uint8_t> table_;
  std::array<int, 256> literal_nibbles_{};
  std::array<int, 256> literal_index_{};
  NibbleWriter out_;
  // The sources that a copy can still reach, numbered from the first of the data on: those
  // further back than a copy reaches are dropped, so that memory stays within the reach
  // however large the picture.
  std::deque<Source> sources_;
  std::size_t dropped_ = 0;
  std::size_t pruned_ = 0;
  const Source& source(std::size_t index) const { return sources_[index - dropped_]; }
  Source& source(std::size_t index) { return sources_[index - dropped_]; }
  std::size_t sources_end() const { return dropped_ + sources_.size(); }
  void drop_unreachable_sources();
  std::vector<std::vector<std::uint32_t>> by_first_bytes_;
  // For each row, the byte of the records where its starting record is, and that record's row.
  std::vector<std::pair<std::int64_t, std::int64_t>> key_of_row_;
  // The rows written whole (key rows), by their bytes: the source of each one's first token,
  // which a later row of the same bytes copies in one token.
  std::unordered_map<std::string_view, std::size_t> whole_rows_;
  // For each row, whether a row of the same bytes comes again later, not just below it: a
  // grey made of a checker or of dither repeats every other row, and a list or a table repeats
  // its lines. The first of such rows is written whole where that costs little more, so that
  // the others copy it.
  std::vector<bool> comes_again_;
  std::string_view row_text(std::int64_t y) const {
    const auto bytes = row(y);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
  void find_rows_that_come_again();
  // The row as one copy of an earlier whole row of the same bytes, where one is in reach.
  std::optional<Token> whole_row_copy(std::int64_t y, std::int64_t place) const;
  // Whether a copy written at place reaches back to source index: its number of nibbles back,
  // with the copy's own nibbles, stays within copy_reach.
  bool in_reach(std::size_t index, std::int64_t place) const {
    return index >= dropped_ && place - source(index).place <= copy_reach - 16;
  }
  // A copy to x of length bytes from source index on, or nothing where the tokens that it
  // decodes again would make it deeper than deepest.
  std::optional<Token> copy_of(std::size_t index, std::int64_t x, std::int64_t length,
                               int deepest) const;
};

void Encoder::find_rows_that_come_again() {
  comes_again_.assign(static_cast<std::size_t>(height_), false);
  std::unordered_map<std::string_view, std::int64_t> last;
  for (std::int64_t y = height_ - 1; y >= 0; --y) {
    const auto [at, first] = last.try_emplace(row_text(y), y);
    if (!first) {
      comes_again_[static_cast<std::size_t>(y)] = at->second > y + 1;
      at->second = y;
    }
  }
}

std::optional<Token> Encoder::copy_of(std::size_t index, std::int64_t x, std::int64_t length,
                                      int deepest) const {
  const Copied again = copied(index, length);
  if (again.depth >= deepest) return std::nullopt;
  Token token{TokenKind::copy, x, length, source(index).place, again.depth + 1};
  token.cycles = cycles_a_copy + again.cycles;
  return token;
}

std::optional<Token> Encoder::whole_row_copy(std::int64_t y, std::int64_t place) const {
  const auto found = whole_rows_.find(row_text(y));
  if (found == whole_rows_.end() || !in_reach(found->second, place)) return std::nullopt;
  return copy_of(found->second, 0, row_bytes_, deepest_copy);
}

void Encoder::choose_literals() {
  std::array<std::int64_t, 256> counts{};
  for (const auto byte : rows_) ++counts[byte];
  std::array<std::size_t, 256> order{};
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return counts[a] > counts[b]; });
  for (std::size_t i = 0; i < 256; ++i) {
    const std::size_t byte = order[i];
    literal_nibbles_[byte] = 3;
    if (i < literal_table_size && counts[byte] > 0) {
      literal_index_[byte] = static_cast<int>(i);
      literal_nibbles_[byte] = i < short_literals ? 1 : 2;
      table_.push_back(static_cast<std::uint8_t>(byte));
    }
  }
}

// A copy's number of places back counts from the place after it, so its own length is found
// by trying: the fewest nibbles that hold it.
int Encoder::copy_nibbles(std::int64_t place, const Token& token) const {
  const int length_nibbles = number_nibbles(static_cast<std::uint32_t>(token.length - 2));
  for (int n = 1;; ++n) {
    const std::int64_t back = place + 1 + n + length_nibbles - token.source;
    if (number_nibbles(static_cast<std::uint32_t>(back)) <= n) return 1 + n + length_nibbles;
  }
}

int Encoder::token_nibbles(std::int64_t place, const Token& token) const {
  switch (token.kind) {
    case TokenKind::literal: return 0;  // counted by the caller, who knows the byte
    case TokenKind::run: return 1 + number_nibbles(static_cast<std::uint32_t>(token.length - 2));
    case TokenKind::copy: return copy_nibbles(place, token);
    case TokenKind::keep: return 1 + number_nibbles(static_cast<std::uint32_t>(token.length - 1));
  }
  return 0;
}

Encoder::Copied Encoder::copied(std::size_t index, std::int64_t length) const {
  const Source& first = source(index);
  Copied copied;
  for (std::size_t i = index;
       i < sources_end() && source(i).y == first.y && source(i).x < first.x + length; ++i) {
    copied.depth = std::max(copied.depth, static_cast<int>(source(i).depth));
    copied.cycles += source(i).cycles;
  }
  return copied;
}

std::vector<Token> Encoder::plan_span(std::int64_t y, std::int64_t from, std::int64_t to,
                                      std::int64_t& place, int deepest) const {
  const auto bytes = row(y);
  // The nibbles that literals would take for bytes [from, x), as sums from from.
  std::vector<std::int64_t> literal_sums(static_cast<std::size_t>(to - from + 1), 0);
  for (std::int64_t x = from; x < to; ++x) {
    literal_sums[static_cast<std::size_t>(x - from + 1)] =
        literal_sums[static_cast<std::size_t>(x - from)] +
        literal_nibbles(bytes[static_cast<std::size_t>(x)]);
  }
  const auto literals_of = [&](std::int64_t x, std::int64_t length) {
    return literal_sums[static_cast<std::size_t>(x + length - from)] -
           literal_sums[static_cast<std::size_t>(x - from)];
  };
  std::vector<Token> tokens;
  for (std::int64_t x = from; x < to;) {
    const std::uint8_t value = bytes[static_cast<std::size_t>(x)];
    std::int64_t run = 1;
    while (x + run < to && bytes[static_cast<std::size_t>(x + run)] == value) ++run;
    Token best{TokenKind::literal, x, 1};
    best.cycles = cycles_a_literal * literal_nibbles(value);
    std::int64_t best_saving = 0;
    std::int64_t best_nibbles = literal_nibbles(value);
    if (run >= 2) {
      Token token{TokenKind::run, x, run};
      const std::int64_t cost = token_nibbles(place, token) + literal_nibbles(value);
      if (literals_of(x, run) - cost > best_saving) {
        best_saving = literals_of(x, run) - cost;
        token.cycles = cycles_a_token + run / 2;
        best = token;
        best_nibbles = cost;
      }
    }
    if (x + 1 < to) {
      const auto key =
          static_cast<std::size_t>(value << 8 | bytes[static_cast<std::size_t>(x + 1)]);
      const auto& candidates = by_first_bytes_[key];
      std::size_t tried = 0;
      for (auto it = candidates.rbegin(); it != candidates.rend() && tried < copy_candidates;
           ++it, ++tried) {
        if (!in_reach(*it, place)) break;
        const Source& source = this->source(*it);
        if (source.depth >= deepest) continue;
        const auto from_row = row(source.y);
        std::int64_t length = 0;
        while (x + length < to && source.x + length < source.end_x &&
               from_row[static_cast<std::size_t>(source.x + length)] ==
                   bytes[static_cast<std::size_t>(x + length)]) {
          ++length;
        }
        if (length < shortest_copy) continue;
        const auto token = copy_of(*it, x, length, deepest);
        if (!token) continue;
        const std::int64_t cost = token_nibbles(place, *token);
        const std::int64_t saving = literals_of(x, length) - cost - least_copy_saving;
        if (saving > best_saving || (saving == best_saving && saving > 0 && length > best.length)) {
          best_saving = saving;
          best = *token;
          best_nibbles = cost;
        }
      }
    }
    tokens.push_back(best);
    place += best_nibbles;
    x += best.length;
  }
  return tokens;
}

// The row as the row above with the bytes that differ made anew: a keep for each stretch that
// stays, first of all one for the row's start, which may keep nothing.
std::vector<Token> Encoder::plan_delta(std::int64_t y, std::int64_t& place) const {
  const auto bytes = row(y);
  const auto above = row(y - 1);
  const auto same = [&](std::int64_t x) {
    return bytes[static_cast<std::size_t>(x)] == above[static_cast<std::size_t>(x)];
  };
  std::vector<Token> tokens;
  std::int64_t x = 0;
  while (x < row_bytes_) {
    std::int64_t kept = x;
    while (kept < row_bytes_ && same(kept)) ++kept;
    if (x == 0 || kept > x) {
      Token keep{TokenKind::keep, x, kept - x};
      keep.cycles = cycles_a_token;
      // The row's first keep is a number one larger: 0 there stands for repeated rows.
      place += 1 + number_nibbles(static_cast<std::uint32_t>(kept - x + (x == 0 ? 1 : -1)));
      tokens.push_back(keep);
      x = kept;
      if (x >= row_bytes_) break;
    }
    // The stretch that differs ends where two bytes in a row stay, or at the row's end.
    std::int64_t end = x;
    while (end < row_bytes_ && !(same(end) && (end + 1 >= row_bytes_ || same(end + 1)))) ++end;
    auto made = plan_span(y, x, end, place);
    tokens.insert(tokens.end(), made.begin(), made.end());
    x = end;
  }
  return tokens;
}

void Encoder::write_same(std::int64_t rows) {
  out_.align();
  out_.put(keep_code);
  out_.number(0);
  out_.number(static_cast<std::uint32_t>(rows - 1));
}

void Encoder::write_tokens(std::int64_t y, const std::vector<Token>& tokens, bool delta) {
  const auto bytes = row(y);
  const std::size_t first_source = sources_end();
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    const std::int64_t place = out_.place();
    const std::uint8_t value = bytes[static_cast<std::size_t>(token.x)];
    const auto put_literal = [&](std::uint8_t byte) {
      const int nibbles = literal_nibbles(byte);
      const auto index = static_cast<unsigned>(literal_index_[byte]);
      if (nibbles == 1) {
        out_.put(index);
      } else if (nibbles == 2) {
        out_.put(long_literal_code);
        out_.put(index - static_cast<unsigned>(short_literals));
      } else {
        out_.put(raw_literal_code);
        out_.put(byte >> 4U);
        out_.put(byte & 15U);
      }
    };
    switch (token.kind) {
      case TokenKind::literal: put_literal(value); break;
      case TokenKind::run:
        out_.put(run_code);
        put_literal(value);
        out_.number(static_cast<std::uint32_t>(token.length - 2));
        break;
      case TokenKind::copy: {
        const int length_nibbles = number_nibbles(static_cast<std::uint32_t>(token.length - 2));
        const int back_nibbles = copy_nibbles(place, token) - 1 - length_nibbles;
        out_.put(copy_code);
        out_.number(
            static_cast<std::uint32_t>(place + 1 + back_nibbles + length_nibbles - token.source),
            back_nibbles);
        out_.number(static_cast<std::uint32_t>(token.length - 2));
        break;
      }
      case TokenKind::keep:
        out_.put(keep_code);
        out_.number(
            static_cast<std::uint32_t>(i == 0 && delta ? token.length + 1 : token.length - 1));
        break;
    }
    if (token.kind != TokenKind::keep) {
      sources_.push_back({place, static_cast<std::int32_t>(y), static_cast<std::int32_t>(token.x),
                          0, token.kind == TokenKind::copy ? token.depth : 0, token.cycles});
    }
  }
  // Each source reaches to the end of its stretch without a keep.
  std::int64_t end = row_bytes_;
  std::size_t s = sources_end();
  for (std::size_t i = tokens.size(); i-- > 0;) {
    if (tokens[i].kind == TokenKind::keep) {
      end = tokens[i].x;
      continue;
    }
    source(--s).end_x = static_cast<std::int32_t>(end);
  }
  for (std::size_t i = first_source; i < sources_end(); ++i) {
    const Source& source = this->source(i);
    if (source.end_x - source.x < 2) continue;
    const auto key = static_cast<std::size_t>(bytes[static_cast<std::size_t>(source.x)] << 8 |
                                              bytes[static_cast<std::size_t>(source.x) + 1]);
    by_first_bytes_[key].push_back(static_cast<std::uint32_t>(i));
  }
}

void Encoder::drop_unreachable_sources() {
  while (!sources_.empty() && out_.place() - sources_.front().place > copy_reach) {
    sources_.pop_front();
    ++dropped_;
  }
  // The lists of places by their first bytes lose what was dropped now and then, each of them
  // in one pass, so that they too stay within the reach.
  if (dropped_ - pruned_ < (std::size_t{1} << 20)) return;
  for (auto& places : by_first_bytes_) {
    places.erase(places.begin(), std::lower_bound(places.begin(), places.end(), dropped_));
  }
  pruned_ = dropped_;
}

std::optional<std::vector<std::uint8_t>> Encoder::encode() {
  std::int64_t same_rows = 0;
  std::int64_t key_byte = 0;
  std::int64_t key_row = 0;
  std::int64_t chain_cycles = 0;
  std::int64_t spent = 0;  // the weights of reading the rows so far in order
  const std::int64_t budget = in_order_budget_a_byte * row_bytes_ + in_order_budget_a_row;
  const std::int64_t mean_budget =
      in_order_mean_budget_a_byte * row_bytes_ + in_order_mean_budget_a_row;
  key_of_row_.reserve(static_cast<std::size_t>(height_));
  find_rows_that_come_again();
  for (std::int64_t y = 0; y < height_; ++y) {
    drop_unreachable_sources();
    if (y > 0 && std::equal(row(y).begin(), row(y).end(), row(y - 1).begin()) &&
        same_rows < compressed_rows_limit) {
      if (same_rows == 0) chain_cycles += cycles_a_record;
      ++same_rows;
      spent += chain_cycles;
      key_of_row_.emplace_back(key_byte, key_row);
      continue;
    }
    if (same_rows > 0) write_same(same_rows);
    same_rows = 0;
    out_.align();
    const std::int64_t start = out_.place();
    std::int64_t key_end = start;
    // A row that a later one may copy whole holds copies one less deep, so that it can.
    const bool may_seed =
        comes_again_[static_cast<std::size_t>(y)] && !whole_rows_.contains(row_text(y));
    auto key_tokens =
        plan_span(y, 0, row_bytes_, key_end, may_seed ? deepest_copy - 1 : deepest_copy);
    bool copied_whole = false;
    if (const auto copy = whole_row_copy(y, start)) {
      const std::int64_t copy_end = start + token_nibbles(start, *copy);
      if (copy_end < key_end) {
        key_tokens = {*copy};
        key_end = copy_end;
        copied_whole = true;
      }
    }
    bool delta = false;
    std::vector<Token> delta_tokens;
    if (y > 0) {
      std::int64_t delta_end = start;
      delta_tokens = plan_delta(y, delta_end);
      std::int64_t cycles = cycles_a_record;
      for (const auto& token : delta_tokens) cycles += token.cycles;
      // Each row read in order decodes its chain again from the row it starts from.
      // The first of rows that come again is written whole unless that costs more than twice.
      const bool seed = !copied_whole && may_seed && key_end - start <= 2 * (delta_end - start);
      delta = !seed && delta_end < key_end && chain_cycles + cycles <= budget &&
              spent + chain_cycles + cycles <= mean_budget * (y + 1);
      if (delta) chain_cycles += cycles;
    }
    if (delta) {
      write_tokens(y, delta_tokens, true);
    } else {
      key_byte = start / 2;
      key_row = y;
      chain_cycles = cycles_a_record;
      for (const auto& token : key_tokens) chain_cycles += token.cycles;
      const std::size_t first_source = sources_end();
      write_tokens(y, key_tokens, false);
      if (!copied_whole) whole_rows_.try_emplace(row_text(y), first_source);
    }
    spent += chain_cycles;
    key_of_row_.emplace_back(key_byte, key_row);
  }
  if (same_rows > 0) write_same(same_rows);

  const auto& records = out_.bytes();
  if (static_cast<std::int64_t>(records.size()) >= records_bytes_limit) return std::nullopt;
  int spacing = least_index_spacing;
  const auto entries = [&](int s) { return static_cast<std::size_t>(((height_ - 1) >> s) + 1); };
  while (spacing < 15 && entries(spacing) > 1 &&
         entries(spacing) * index_entry_bytes * records_per_index_byte > records.size()) {
    ++spacing;
  }
  const std::size_t records_at = head_bytes + table_.size() + entries(spacing) * index_entry_bytes;
  std::vector<std::uint8_t> data;
  data.reserve(records_at + records.size());
  data.push_back(format_mark);
  data.push_back(static_cast<std::uint8_t>(spacing));
  const auto put_number = [&](std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
      data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  put_number(records_at, 3);
  data.push_back(static_cast<std::uint8_t>(table_.size()));
  data.insert(data.end(), table_.begin(), table_.end());
  for (std::size_t e = 0; e < entries(spacing); ++e) {
    const auto& [byte, key] = key_of_row_[e << spacing];
    put_number(static_cast<std::uint64_t>(byte), 3);
    put_number(static_cast<std::uint64_t>(key), 2);
  }
  data.insert(data.end(), records.begin(), records.end());
  if (data.size() >= rows_.size()) return std::nullopt;
  return data;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> compress_rows(std::span<const std::uint8_t> rows,
                                                       std::int64_t row_bytes) {
  if (row_bytes <= 0 || row_bytes > compressed_row_bytes_limit || rows.empty() ||
      static_cast<std::int64_t>(rows.size()) % row_bytes != 0 ||
      static_cast<std::int64_t>(rows.size()) / row_bytes > compressed_rows_limit) {
    return std::nullopt;
  }
  return Encoder(rows, row_bytes).encode();
}

std::int64_t compressed_records_at(std::span<const std::uint8_t> data) {
  if (data.size() < head_bytes) return 0;
  return std::int64_t{data[2]} << 16 | std::int64_t{data[3]} << 8 | std::int64_t{data[4]};
}

}  // namespace bmp2epd
