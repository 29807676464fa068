#include "preview/c_source_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <limits>

#include "planes/c_source_format.h"
#include "planes/plane_layout.h"
#include "platform/platform.h"

namespace bmp2epd {

namespace {

using c_source::macro_names;

// The longest line before the arrays: the comment's path and the macros. A path takes at
// most 32767 characters on Windows and 4096 bytes on POSIX.
constexpr std::size_t short_line_bytes = std::size_t{1} << 16;
// A row line's room for each byte: its text with a comma, blanks and a suffix.
constexpr std::size_t row_line_bytes_a_byte = 16;
// How much of the file is read at a time.
constexpr std::size_t piece_bytes = std::size_t{1} << 16;

// The text cut into lines, each without its line end, numbered from 1; from a string, or
// read from a stream piece by piece so that only the current line is held.
class Lines {
 public:
  enum class Stop { end, too_long, cr_alone, read_failed };

  explicit Lines(std::string_view text) : data_(text), at_end_(true) {}
  explicit Lines(std::FILE* file) : file_(file) {}

  // The next line, or nothing at the end, at a line longer than max_length, at a CR that
  // ends a line without an LF, or when reading fails: stop() says which. The line stays
  // valid until the next call.
  std::optional<std::string_view> next(std::size_t max_length) {
    while (true) {
      if (stop_ == Stop::read_failed) return std::nullopt;
      const std::string_view rest = data_.substr(start_);
      const auto end = rest.find('\n', scanned_);
      if (end != std::string_view::npos || at_end_) {
        if (rest.empty()) return stopped(Stop::end);
        ++number_;
        std::string_view line = rest.substr(0, end);
        start_ += end == std::string_view::npos ? rest.size() : end + 1;
        scanned_ = 0;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find('\r') != std::string_view::npos) return stopped(Stop::cr_alone);
        if (line.size() > max_length) return stopped(Stop::too_long);
        return line;
      }
      if (rest.size() > max_length + 1) {  // + 1 for a CR before the LF
        ++number_;
        const bool cr_alone = rest.find('\r') < rest.size() - 1;
        return stopped(cr_alone ? Stop::cr_alone : Stop::too_long);
      }
      scanned_ = rest.size();
      read_piece();
    }
  }

  std::int64_t number() const { return number_; }
  Stop stop() const { return stop_; }
  int read_error() const { return read_error_; }

 private:
  std::nullopt_t stopped(Stop why) {
    stop_ = why;
    return std::nullopt;
  }

  // Keeps the unread rest of the text and appends the next piece of the stream.
  void read_piece() {
    storage_.erase(0, start_);
    start_ = 0;
    const std::size_t kept = storage_.size();
    storage_.resize(kept + piece_bytes);
    errno = 0;
    const std::size_t got = std::fread(storage_.data() + kept, 1, piece_bytes, file_);
    storage_.resize(kept + got);
    data_ = storage_;
    if (got < piece_bytes) {
      at_end_ = true;
      if (std::ferror(file_)) {
        read_error_ = failure_errno();
        storage_.clear();
        data_ = {};
        stop_ = Stop::read_failed;
      }
    }
  }

  std::FILE* file_ = nullptr;
  std::string storage_;      // what has been read from the stream and not yet taken
  std::string_view data_;    // the text, or the storage
  std::size_t start_ = 0;    // where the next line starts in data_
  std::size_t scanned_ = 0;  // how much of it is known to hold no LF
  bool at_end_ = false;
  std::int64_t number_ = 0;
  Stop stop_ = Stop::end;
  int read_error_ = 0;
};

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool is_name_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether the text starts with the word, as a whole word; if so, takes it and the blanks after it.
bool starts_with_word(std::string_view& text, std::string_view word) {
  if (text.substr(0, word.size()) != word) return false;
  if (text.size() > word.size() && is_name_character(word.back()) &&
      is_name_character(text[word.size()])) {
    return false;
  }
  text = trimmed(text.substr(word.size()));
  return true;
}

// "const unsigned char", word by word; if so, takes it.
bool starts_with_array_type(std::string_view& text) {
  std::string_view rest = text;
  std::string_view type = c_source::array_type;
  while (!type.empty()) {
    const auto blank = type.find(' ');
    if (!starts_with_word(rest, type.substr(0, blank))) return false;
    type.remove_prefix(blank == std::string_view::npos ? type.size() : blank + 1);
  }
  text = rest;
  return true;
}

// The value of a C integer constant, as the firmware's compiler reads it: hexadecimal after
// 0x or 0X, octal after a leading 0, decimal otherwise, with an optional suffix of u and l or
// ll. Nothing for any other text, or a value beyond 64 bits.
std::optional<std::uint64_t> c_integer(std::string_view text) {
  constexpr std::array<std::string_view, 22> suffixes = {
      "u",  "U",  "l",  "L",   "ll",  "LL",  "ul",  "uL",  "Ul",  "UL",  "lu",
      "lU", "Lu", "LU", "ull", "uLL", "Ull", "ULL", "llu", "llU", "LLu", "LLU"};
  const auto suffix_at = text.find_first_of("uUlL");
  if (suffix_at != std::string_view::npos) {
    const auto suffix = text.substr(suffix_at);
    if (std::find(suffixes.begin(), suffixes.end(), suffix) == suffixes.end()) return std::nullopt;
    text = text.substr(0, suffix_at);
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  } else if (text.size() > 1 && text[0] == '0') {
    base = 8;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> count_value(std::string_view text) {
  const auto value = c_integer(text);
  if (!value || *value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int64_t>(*value);
}

std::optional<std::uint8_t> byte_value(std::string_view text) {
  const auto value = c_integer(text);
  if (!value || *value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

// A piece of the file as a message shows it: at most its first 40 bytes, and a control byte
// or one outside ASCII as "\xHH", so that no file can fill the console or send it escape
// sequences.
std::string shown(std::string_view piece) {
  constexpr std::size_t most = 40;
  std::string text;
  for (const char c : piece.substr(0, most)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) {
      constexpr std::string_view digits = "0123456789ABCDEF";
      text += "\\x";
      text += digits[byte >> 4];
      text += digits[byte & 15];
    } else {
      text += c;
    }
  }
  if (piece.size() > most) text += "...";
  return text;
}

// One of the two arrays: its name, the macro that gives its row width, and where its bytes go.
struct ArrayToRead {
  std::string_view name;
  std::string_view row_macro;
  std::int32_t row_bytes;
  std::vector<std::uint8_t>& bytes;
};

struct Reader {
  Lines lines;
  std::array<std::optional<std::int64_t>, 4> macros{};
  std::array<std::int64_t, 4> macro_lines{};
  std::optional<SourcePlanes> planes;  // once the macros are complete
  SourceError error{0, ""};

  template <typename Text>
  explicit Reader(Text text) : lines(text) {}

  // The longest line that the current place in the file can need.
  std::size_t max_line_bytes() const {
    if (!planes) return short_line_bytes;
    const auto row_bytes = static_cast<std::uint64_t>(planes->grey_row_bytes);
    const std::uint64_t most = row_bytes * row_line_bytes_a_byte + short_line_bytes;
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(most, std::numeric_limits<std::size_t>::max() / 2));
  }

  // The next line, or nothing with the failure recorded where the text stops early for a
  // reason of its own; at the end of the text, nothing and no failure.
  std::optional<std::string_view> next_line() {
    const auto line = lines.next(max_line_bytes());
    if (line) return line;
    switch (lines.stop()) {
      case Lines::Stop::end: break;
      case Lines::Stop::too_long:
        fail({"a line longer than ", std::to_string(max_line_bytes()),
              " bytes, more than any line here can need"});
        break;
      case Lines::Stop::cr_alone:
        fail({"a line ends with CR alone; only LF and CR LF line ends are read"});
        break;
      case Lines::Stop::read_failed: fail({"the file could not be read to its end"}); break;
    }
    return std::nullopt;
  }

  bool stopped_early() const { return lines.stop() != Lines::Stop::end; }

  // Records the failure at the current line; the message is the pieces joined.
  bool fail(std::initializer_list<std::string_view> pieces) {
    return fail_at(lines.number(), pieces);
  }

  // An empty file has no line, so its fault is reported at line 1.
  bool fail_at(std::int64_t line, std::initializer_list<std::string_view> pieces) {
    std::string message;
    for (const auto piece : pieces) message += piece;
    error = {std::max<std::int64_t>(line, 1), std::move(message)};
    return false;
  }

  // "#define NAME (value)"
  bool read_macro(std::string_view line) {
    for (std::size_t m = 0; m < macro_names.size(); ++m) {
      std::string_view rest = line;
      if (!starts_with_word(rest, macro_names[m])) continue;
      if (macros[m]) return fail({macro_names[m], " is defined twice"});
      if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') {
        return fail({macro_names[m], " is not a number in parentheses"});
      }
      const auto value = count_value(trimmed(rest.substr(1, rest.size() - 2)));
      if (!value || *value < 1) {
        return fail({macro_names[m], " is not a whole number from 1 to 2147483647"});
      }
      macros[m] = value;
      macro_lines[m] = lines.number();
      return true;
    }
    return fail({"unknown macro: #define ", shown(line)});
  }

  // All four macros are there and the row widths agree with the picture's width.
  bool check_macros() {
    for (std::size_t m = 0; m < macro_names.size(); ++m) {
      if (!macros[m]) return fail({"no #define ", macro_names[m], " before the arrays"});
    }
    const std::int64_t width = *macros[c_source::width_macro];
    const std::pair<c_source::Macro, std::int64_t> row_widths[] = {
        {c_source::grey_bytes_macro, grey_row_bytes(width)},
        {c_source::red_bytes_macro, red_row_bytes(width)}};
    for (const auto& [macro, needed] : row_widths) {
      if (*macros[macro] != needed) {
        return fail_at(macro_lines[macro],
                       {macro_names[macro], " is ", std::to_string(*macros[macro]), ", but ",
                        std::to_string(width), " pixels take ", std::to_string(needed)});
      }
    }
    planes = SourcePlanes{static_cast<std::int32_t>(width),
                          static_cast<std::int32_t>(*macros[c_source::height_macro]),
                          static_cast<std::int32_t>(*macros[c_source::grey_bytes_macro]),
                          static_cast<std::int32_t>(*macros[c_source::red_bytes_macro]),
                          {},
                          {}};
    return true;
  }

  // "const unsigned char NAME[size] PROGMEM =", then rows of bytes, the first after "{", the
  // last ended by "};".
  bool read_array(std::string_view head, const ArrayToRead& array) {
    const std::int64_t rows = planes->height;
    std::string_view rest = head;
    if (!starts_with_word(rest, array.name) || rest.empty() || rest.front() != '[') {
      return fail({"expected the array ", array.name});
    }
    const auto close = rest.find(']');
    const auto declared = close == std::string_view::npos
                              ? std::nullopt
                              : count_value(trimmed(rest.substr(1, close - 1)));
    if (!declared) return fail({array.name, " has no element count"});
    if (*declared != array.row_bytes * rows) {
      return fail({array.name, " declares ", std::to_string(*declared),
                   " elements, but the macros give ", std::to_string(array.row_bytes * rows)});
    }
    rest = trimmed(rest.substr(close + 1));
    if (!starts_with_word(rest, c_source::progmem) || !starts_with_word(rest, "=")) {
      return fail({"expected \"", c_source::progmem, " =\" after ", array.name, "[",
                   std::to_string(*declared), "]"});
    }
    bool opened = false;
    std::int64_t rows_read = 0;
    for (std::string_view line = rest;;) {
      line = trimmed(line);
      if (!opened && !line.empty()) {
        if (line.front() != '{') return fail({"expected \"{\" to open ", array.name});
        opened = true;
        line = trimmed(line.substr(1));
      }
      const bool last = line.size() >= 2 && line.substr(line.size() - 2) == "};";
      if (!line.empty()) {
        if (!last && line.back() != ',')
          return fail({array.name, " row does not end with \",\" or \"};\""});
        if (++rows_read > rows) {
          return fail({array.name, " has more rows than ", macro_names[c_source::height_macro],
                       ", ", std::to_string(rows)});
        }
        if (!read_row(line.substr(0, line.size() - (last ? 2 : 1)), array)) return false;
      }
      if (last) {
        if (rows_read != rows) {
          return fail({array.name, " has ", std::to_string(rows_read), " rows, but ",
                       macro_names[c_source::height_macro], " is ", std::to_string(rows)});
        }
        return true;
      }
      const auto next = next_line();
      if (!next) return !stopped_early() && fail({array.name, " ends without \"};\""});
      line = *next;
    }
  }

  bool read_row(std::string_view row, const ArrayToRead& array) {
    std::int64_t count = 0;
    while (true) {
      const auto comma = row.find(',');
      const std::string_view element = trimmed(row.substr(0, comma));
      const auto value = byte_value(element);
      if (!value) return fail({"\"", shown(element), "\" in ", array.name, " is not a byte"});
      if (++count > array.row_bytes) break;
      array.bytes.push_back(*value);
      if (comma == std::string_view::npos) break;
      row.remove_prefix(comma + 1);
    }
    if (count != array.row_bytes) {
      const std::string counted = count > array.row_bytes
                                      ? "more than " + std::to_string(array.row_bytes)
                                      : std::to_string(count);
      return fail({array.name, " row has ", counted, " bytes, but ", array.row_macro, " is ",
                   std::to_string(array.row_bytes)});
    }
    return true;
  }

  bool read_all() {
    bool grey_done = false;
    bool red_done = false;
    while (const auto next = next_line()) {
      std::string_view line = trimmed(*next);
      if (line.empty() || line.substr(0, 2) == "//") continue;
      if (starts_with_word(line, "#define")) {
        if (planes) return fail({"a #define after the arrays have begun"});
        if (!read_macro(line)) return false;
        continue;
      }
      if (starts_with_array_type(line)) {
        if (!grey_done) {
          if (!check_macros()) return false;
          if (!read_array(line, {c_source::grey_array, macro_names[c_source::grey_bytes_macro],
                                 planes->grey_row_bytes, planes->grey}))
            return false;
          grey_done = true;
          continue;
        }
        if (!red_done) {
          if (!read_array(line, {c_source::red_array, macro_names[c_source::red_bytes_macro],
                                 planes->red_row_bytes, planes->red}))
            return false;
          red_done = true;
          continue;
        }
      }
      return fail({"unexpected text: ", shown(line)});
    }
    if (stopped_early()) return false;
    if (!grey_done) return fail({"no ", c_source::grey_array, " array"});
    if (!red_done) return fail({"no ", c_source::red_array, " array"});
    return true;
  }
};

}  // namespace

SourceReading read_c_source(std::string_view text) {
  Reader reader(text);
  if (!reader.read_all()) return {std::nullopt, reader.error};
  return {std::move(reader.planes), {}};
}

SourceReading read_c_source(std::FILE* file) {
  Reader reader(file);
  if (!reader.read_all()) return {std::nullopt, reader.error, reader.lines.read_error()};
  return {std::move(reader.planes), {}};
}

}  // namespace bmp2epd
