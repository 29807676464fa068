#include "preview/c_source_reader.h"

#include <array>
#include <charconv>
#include <limits>

#include "planes/c_source_format.h"
#include "planes/plane_layout.h"

namespace bmp2epd {

namespace {

using c_source::macro_names;

// The text cut into lines, each without its line end, numbered from 1.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}

  std::optional<std::string_view> next() {
    if (rest_.empty()) return std::nullopt;
    const auto end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number_;
    return line;
  }
  int number() const { return number_; }

 private:
  std::string_view rest_;
  int number_ = 0;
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

std::optional<std::int64_t> whole_number(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "0xAB", or a decimal, from 0 to 255.
std::optional<std::uint8_t> byte_value(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 255) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

struct Reader {
  Lines lines;
  std::array<std::optional<std::int64_t>, 4> macros{};
  std::array<int, 4> macro_lines{};
  std::optional<SourcePlanes> planes;  // once the macros are complete
  SourceError error{0, ""};

  explicit Reader(std::string_view text) : lines(text) {}

  // Records the failure at the current line; the message is the pieces joined.
  bool fail(std::initializer_list<std::string_view> pieces) {
    return fail_at(lines.number(), pieces);
  }

  bool fail_at(int line, std::initializer_list<std::string_view> pieces) {
    std::string message;
    for (const auto piece : pieces) message += piece;
    error = {line, std::move(message)};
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
      const auto value = whole_number(trimmed(rest.substr(1, rest.size() - 2)));
      if (!value || *value < 1 || *value > std::numeric_limits<std::int32_t>::max()) {
        return fail({macro_names[m], " is not a whole number from 1 to 2147483647"});
      }
      macros[m] = value;
      macro_lines[m] = lines.number();
      return true;
    }
    return fail({"unknown macro: #define ", line});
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
  bool read_array(std::string_view head, std::string_view name, std::string_view row_macro,
                  std::int32_t row_bytes, std::vector<std::uint8_t>& bytes) {
    const std::int64_t rows = planes->height;
    std::string_view rest = head;
    if (!starts_with_word(rest, name) || rest.empty() || rest.front() != '[') {
      return fail({"expected the array ", name});
    }
    const auto close = rest.find(']');
    const auto declared =
        close == std::string_view::npos ? std::nullopt : whole_number(rest.substr(1, close - 1));
    if (!declared) return fail({name, " has no element count"});
    if (*declared != row_bytes * rows) {
      return fail({name, " declares ", std::to_string(*declared), " elements, but the macros give ",
                   std::to_string(row_bytes * rows)});
    }
    rest = trimmed(rest.substr(close + 1));
    if (!starts_with_word(rest, c_source::progmem) || !starts_with_word(rest, "=")) {
      return fail({"expected \"", c_source::progmem, " =\" after ", name, "[",
                   std::to_string(*declared), "]"});
    }
    bool opened = false;
    std::int64_t rows_read = 0;
    for (std::string_view line = rest;;) {
      line = trimmed(line);
      if (!opened && !line.empty()) {
        if (line.front() != '{') return fail({"expected \"{\" to open ", name});
        opened = true;
        line = trimmed(line.substr(1));
      }
      const bool last = line.size() >= 2 && line.substr(line.size() - 2) == "};";
      if (!line.empty()) {
        if (!last && line.back() != ',')
          return fail({name, " row does not end with \",\" or \"};\""});
        if (++rows_read > rows) {
          return fail({name, " has more rows than ", macro_names[c_source::height_macro], ", ",
                       std::to_string(rows)});
        }
        if (!read_row(line.substr(0, line.size() - (last ? 2 : 1)), name, row_macro, row_bytes,
                      bytes))
          return false;
      }
      if (last) {
        if (rows_read != rows) {
          return fail({name, " has ", std::to_string(rows_read), " rows, but ",
                       macro_names[c_source::height_macro], " is ",
                       std::to_string(rows)});
        }
        return true;
      }
      const auto next = lines.next();
      if (!next) return fail({name, " ends without \"};\""});
      line = *next;
    }
  }

  bool read_row(std::string_view row, std::string_view name, std::string_view row_macro,
                std::int32_t row_bytes, std::vector<std::uint8_t>& bytes) {
    std::int64_t count = 0;
    while (true) {
      const auto comma = row.find(',');
      const std::string_view element = trimmed(row.substr(0, comma));
      const auto value = byte_value(element);
      if (!value) return fail({"\"", element, "\" in ", name, " is not a byte"});
      if (++count > row_bytes) break;
      bytes.push_back(*value);
      if (comma == std::string_view::npos) break;
      row.remove_prefix(comma + 1);
    }
    if (count != row_bytes) {
      const std::string counted =
          count > row_bytes ? "more than " + std::to_string(row_bytes) : std::to_string(count);
      return fail({name, " row has ", counted, " bytes, but ", row_macro, " is ",
                   std::to_string(row_bytes)});
    }
    return true;
  }

  bool read_all() {
    bool grey_done = false;
    bool red_done = false;
    while (const auto next = lines.next()) {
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
          if (!read_array(line, c_source::grey_array, macro_names[c_source::grey_bytes_macro],
                          planes->grey_row_bytes, planes->grey))
            return false;
          grey_done = true;
          continue;
        }
        if (!red_done) {
          if (!read_array(line, c_source::red_array, macro_names[c_source::red_bytes_macro],
                          planes->red_row_bytes, planes->red))
            return false;
          red_done = true;
          continue;
        }
      }
      return fail({"unexpected text: ", line.substr(0, 40)});
    }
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

}  // namespace bmp2epd
