#include "c_source/c_lexer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace bmp2epd {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }
bool is_line_end_start(char c) { return c == '\n' || c == '\r'; }

// The punctuator that a digraph spells, or '\0'.
char digraph_of(std::string_view two) {
  constexpr std::pair<std::string_view, char> digraphs[] = {
      {"<:", '['}, {":>", ']'}, {"<%", '{'}, {"%>", '}'}, {"%:", '#'}};
  for (const auto& [spelling, punctuator] : digraphs) {
    if (two == spelling) return punctuator;
  }
  return '\0';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_character(char c) { return is_name_start(c) || is_digit(c); }
bool is_punctuator(char c) {
  constexpr std::string_view punctuators = "#()[]{},;=";
  return punctuators.find(c) != std::string_view::npos;
}

// A hexadecimal digit's value, or -1.
constexpr std::array<std::int8_t, 256> hex_values = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (std::size_t d = 0; d < 10; ++d) values['0' + d] = static_cast<std::int8_t>(d);
  for (std::size_t d = 0; d < 6; ++d) {
    values['A' + d] = static_cast<std::int8_t>(10 + d);
    values['a' + d] = static_cast<std::int8_t>(10 + d);
  }
  return values;
}();

// The value of two hexadecimal digits, by the little-endian 16-bit value of their bytes, or -1:
// one look a byte of a row.
constexpr std::array<std::int16_t, 65536> make_hex_pairs() {
  std::array<std::int16_t, 65536> pairs{};
  // The second digit in the index's high byte, the first in its low one. Plain pointer steps
  // keep the 65536 entries within what compilers evaluate at compile time by default.
  std::int16_t* entry = pairs.data();
  for (const std::int8_t low : hex_values) {
    for (const std::int8_t high : hex_values) {
      *entry++ = static_cast<std::int16_t>((high | low) < 0 ? -1 : high << 4 | low);
    }
  }
  return pairs;
}
constexpr auto hex_pairs = make_hex_pairs();

// The bytes that bmp2epd writes come as units "0xHH,", eight of them in 40 characters, or five
// 64-bit words: the characters "0x" and "," of all eight are checked at once in each word,
// through a mask of where they are, on a machine that stores words little end first.
constexpr std::size_t hex_unit = 5;
constexpr std::size_t units_a_block = 8;
constexpr std::size_t words_a_block = hex_unit * units_a_block / 8;
struct BlockPattern {
  std::array<std::uint64_t, words_a_block> mask{};
  std::array<std::uint64_t, words_a_block> value{};
};
constexpr BlockPattern make_block_pattern() {
  BlockPattern pattern;
  for (std::size_t at = 0; at < hex_unit * units_a_block; ++at) {
    const std::size_t in_unit = at % hex_unit;
    if (in_unit == 2 || in_unit == 3) continue;  // the digits, which the table checks
    const char fixed = in_unit == 0 ? '0' : in_unit == 1 ? 'x' : ',';
    const std::size_t shift = 8 * (at % 8);
    pattern.mask[at / 8] |= std::uint64_t{0xFF} << shift;
    pattern.value[at / 8] |= static_cast<std::uint64_t>(static_cast<unsigned char>(fixed)) << shift;
  }
  return pattern;
}
constexpr BlockPattern block_pattern = make_block_pattern();

// Whether the 40 characters at p are eight units, their bytes in out where they are.
bool take_block(const char* p, std::uint8_t* out) {
  std::uint64_t differ = 0;
  for (std::size_t w = 0; w < words_a_block; ++w) {
    std::uint64_t word = 0;
    std::memcpy(&word, p + 8 * w, sizeof word);
    differ |= (word & block_pattern.mask[w]) ^ block_pattern.value[w];
  }
  int negative = 0;
  std::array<std::int16_t, units_a_block> values{};
  for (std::size_t u = 0; u < units_a_block; ++u) {
    const char* q = p + hex_unit * u;
    const auto digits = static_cast<std::size_t>(static_cast<unsigned char>(q[2]) |
                                                 static_cast<unsigned char>(q[3]) << 8);
    values[u] = hex_pairs[digits];
    negative |= values[u];
  }
  if (differ != 0 || negative < 0) return false;
  for (std::size_t u = 0; u < units_a_block; ++u) out[u] = static_cast<std::uint8_t>(values[u]);
  return true;
}

// How long the token that starts the text is, given its first byte's kind: a name runs over name
// characters; a number over those, dots, and a sign after an exponent's e, E, p or P.
std::size_t token_length(std::string_view text, bool number) {
  std::size_t length = 1;
  while (length < text.size()) {
    const char c = text[length];
    const char before = text[length - 1];
    const bool exponent_sign = number && (c == '+' || c == '-') &&
                               (before == 'e' || before == 'E' || before == 'p' || before == 'P');
    if (!is_name_character(c) && !(number && c == '.') && !exponent_sign) break;
    ++length;
  }
  return length;
}

}  // namespace

bool Token::is(char punctuator) const {
  if (kind != Kind::punctuator) return false;
  if (text.size() == 1) return text[0] == punctuator;
  return digraph_of(text) == punctuator;
}

const Token& CLexer::peek() {
  if (!has_peeked_) {
    peeked_ = scan();
    has_peeked_ = true;
  }
  return peeked_;
}

Token CLexer::next() {
  peek();
  has_peeked_ = false;
  input_.advance(peeked_.text.size());
  if (peeked_.kind == Token::Kind::line_end) {
    ++line_;
    line_length_ = 0;
    line_has_bytes_ = false;
  }
  return peeked_;
}

std::int64_t CLexer::line() const {
  if (ended_ && !line_has_bytes_) return std::max<std::int64_t>(line_ - 1, 1);
  return line_;
}

bool CLexer::count(std::size_t bytes) {
  line_length_ += bytes;
  line_has_bytes_ = line_has_bytes_ || bytes != 0;
  if (line_length_ <= line_limit_) return true;
  stop_ = Stop::line_too_long;
  return false;
}

Token CLexer::ended() {
  ended_ = true;
  return Token{Token::Kind::end, {}, line_, false};
}

bool CLexer::skip_block_comment() {
  while (true) {
    const std::string_view text = input_.ahead(2);
    if (text.empty()) {
      stop_ = input_.read_error() != 0 ? Stop::read_failed : Stop::unclosed_comment;
      return false;
    }
    // Up to the comment's close or a line end, which is a token of its own.
    std::size_t length = 0;
    while (length < text.size() && !is_line_end_start(text[length]) &&
           !(text[length] == '*' && length + 1 < text.size() && text[length + 1] == '/')) {
      ++length;
    }
    const bool closes = length < text.size() && text[length] == '*';
    if (!count(closes ? length + 2 : length)) return false;
    input_.advance(closes ? length + 2 : length);
    if (closes) {
      in_block_comment_ = false;
      return true;
    }
    if (length < text.size()) return true;  // at a line end
  }
}

bool CLexer::skip_blanks(bool& skipped) {
  if (at_start_) {
    at_start_ = false;
    // Editors such as Notepad begin a UTF-8 file with its byte-order mark, which compilers skip.
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (input_.ahead(byte_order_mark.size()).substr(0, byte_order_mark.size()) == byte_order_mark) {
      input_.advance(byte_order_mark.size());
    }
  }
  while (true) {
    if (in_block_comment_) {
      if (!skip_block_comment()) return false;
      if (in_block_comment_) return true;  // at a line end inside it
      skipped = true;
      continue;
    }
    const std::string_view text = input_.ahead(3);
    if (text.empty()) return true;
    std::size_t length = 0;
    if (text[0] == '\\' && text.size() >= 2 &&
        (text[1] == '\n' || (text[1] == '\r' && text.size() >= 3 && text[2] == '\n'))) {
      // A line splice: the next line goes on this one, for the grammar, and is counted.
      input_.advance(text[1] == '\n' ? 2 : 3);
      ++line_;
      line_length_ = 0;
      skipped = true;
      continue;
    }
    if (is_blank(text[0])) {
      while (length < text.size() && is_blank(text[length])) ++length;
    } else if (text.size() >= 2 && text[0] == '/' && text[1] == '/') {
      while (length < text.size() && !is_line_end_start(text[length])) ++length;
    } else if (text.size() >= 2 && text[0] == '/' && text[1] == '*') {
      length = 2;
      in_block_comment_ = true;
    } else {
      return true;
    }
    if (!count(length)) return false;
    input_.advance(length);
    skipped = true;
  }
}

Token CLexer::scan() {
  if (stop_ != Stop::none) return ended();
  bool follows_blank = false;
  if (!skip_blanks(follows_blank)) return ended();
  std::string_view text = input_.ahead(2);
  if (text.empty()) {
    if (input_.read_error() != 0) stop_ = Stop::read_failed;
    return ended();
  }
  const auto token = [&](Token::Kind kind, std::size_t length) {
    return Token{kind, text.substr(0, length), line_, follows_blank};
  };
  const char c = text[0];
  if (c == '\n') return token(Token::Kind::line_end, 1);
  if (c == '\r') {
    if (text.size() >= 2 && text[1] == '\n') return token(Token::Kind::line_end, 2);
    stop_ = Stop::cr_alone;
    return ended();
  }
  if (c == '"') return scan_string(follows_blank);
  const bool name = is_name_start(c);
  const bool number = is_digit(c) || (c == '.' && text.size() >= 2 && is_digit(text[1]));
  if (!name && !number) {
    if (text.size() >= 2 && digraph_of(text.substr(0, 2)) != '\0') {
      if (!count(2)) return ended();
      return token(Token::Kind::punctuator, 2);
    }
    if (!count(1)) return ended();
    return token(is_punctuator(c) ? Token::Kind::punctuator : Token::Kind::other, 1);
  }
  // The whole name or number must be in view: more of the text is asked for while it runs on.
  constexpr std::size_t most = TextInput::lookahead;
  std::size_t length = token_length(text.substr(0, most + 1), number);
  while (length == text.size() && length <= most) {
    const std::string_view more = input_.ahead(std::min(2 * length, most + 1));
    if (more.size() == text.size()) break;  // the text ends with it
    text = more;
    length = token_length(text.substr(0, most + 1), number);
  }
  if (!count(length)) return ended();
  if (length > most) {
    stop_ = Stop::token_too_long;
    return ended();
  }
  return token(name ? Token::Kind::name : Token::Kind::number, length);
}

Token CLexer::scan_string(bool follows_blank) {
  // The literal must end on its line and be in view, as a name must.
  constexpr std::size_t most = TextInput::lookahead;
  const std::string_view text = input_.ahead(most + 1);
  std::size_t length = 1;
  while (length < text.size() && text[length] != '"' && !is_line_end_start(text[length])) {
    length += text[length] == '\\' && length + 1 < text.size() ? 2 : 1;
  }
  if (length >= text.size() || text[length] != '"') {
    // Unclosed on its line: its quote alone, which no grammar here takes.
    if (!count(1)) return ended();
    return Token{Token::Kind::other, text.substr(0, 1), line_, follows_blank};
  }
  ++length;
  if (!count(length)) return ended();
  return Token{Token::Kind::string, text.substr(0, length), line_, follows_blank};
}

std::size_t CLexer::take_hex_bytes(std::size_t max_bytes, std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t unit = 5;  // "0xHH,"
  std::size_t taken = 0;
  while (taken < max_bytes && !has_peeked_ && !in_block_comment_ && stop_ == Stop::none) {
    const std::size_t wanted = std::min((max_bytes - taken) * unit, TextInput::lookahead);
    const std::string_view text = input_.ahead(wanted);
    const std::size_t room = (line_limit_ - std::min(line_limit_, line_length_)) / unit;
    const std::size_t units = std::min({text.size() / unit, max_bytes - taken, room});
    // Room for every unit in view, given back below for those that were not one.
    const std::size_t start = bytes.size();
    bytes.resize(start + units);
    std::uint8_t* out = bytes.data() + start;
    std::size_t i = 0;
    const char* p = text.data();
    if constexpr (std::endian::native == std::endian::little) {
      while (i + units_a_block <= units && take_block(p, out + i)) {
        i += units_a_block;
        p += units_a_block * unit;
      }
    }
    for (; i < units; ++i, p += unit) {
      const auto digits = static_cast<std::size_t>(static_cast<unsigned char>(p[2]) |
                                                   static_cast<unsigned char>(p[3]) << 8);
      const std::int16_t value = hex_pairs[digits];
      if (p[0] != '0' || p[1] != 'x' || p[4] != ',' || value < 0) break;
      out[i] = static_cast<std::uint8_t>(value);
    }
    bytes.resize(start + i);
    input_.advance(i * unit);
    line_length_ += i * unit;
    line_has_bytes_ = line_has_bytes_ || i != 0;
    taken += i;
    if (i < units || units == 0) break;
  }
  return taken;
}

void CLexer::mark_token() {
  peek();
  input_.mark();
}

std::string_view CLexer::text_from_mark(std::string_view stops, std::size_t most) {
  const std::string_view text = input_.from_mark(most).substr(0, most);
  std::size_t length = 0;
  while (length < text.size() && !is_line_end_start(text[length]) &&
         stops.find(text[length]) == std::string_view::npos) {
    ++length;
  }
  return text.substr(0, length);
}

}  // namespace bmp2epd
