// The file's grammar, on the tokens that c_lexer.h gives: the four macros, then the grey and the
// red array, each row of an array on a line of its own.
#include "c_source/reader.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>
#include <optional>

#include "c_source/c_constants.h"
#include "c_source/c_lexer.h"
#include "c_source/format.h"
#include "c_source/text_input.h"
#include "planes/plane_layout.h"

namespace bmp2epd {

namespace {

using c_source::macro_names;
using Kind = Token::Kind;

// The longest line before the arrays: the comment's path and the macros. A path takes at
// most 32767 characters on Windows and 4096 bytes on POSIX.
constexpr std::size_t short_line_bytes = std::size_t{1} << 16;
// A row line's room for each byte: its text with a comma, blanks and a suffix.
constexpr std::size_t row_line_bytes_a_byte = 16;
// How much of the file a message quotes at most, and how far it looks for the quote's end.
constexpr std::size_t quoted_bytes = 40;
constexpr std::size_t quote_search_bytes = 4096;
// Where the file's size is unknown (a pipe), the planes' memory grows from this as they come.
constexpr std::size_t unknown_size_reserve = 16 * file_piece_bytes;

std::optional<std::int64_t> count_value(std::string_view text) {
  const auto value = c_integer(text);
  if (!value || *value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(*value);
}

std::optional<std::uint8_t> byte_value(std::string_view text) {
  const auto value = c_integer(text);
  if (!value || *value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

std::string_view without_trailing_blanks(std::string_view text) {
  const auto last = text.find_last_not_of(" \t\f\v");
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// A piece of the file as a message shows it: at most its first 40 bytes, and a control byte
// or one outside ASCII as "\xHH", so that no file can fill the console or send it escape
// sequences.
std::string shown(std::string_view piece) {
  std::string text;
  for (const char c : piece.substr(0, quoted_bytes)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) {
      text += "\\x";
      text += c_source::hex_digits[byte >> 4];
      text += c_source::hex_digits[byte & 15];
    } else {
      text += c;
    }
  }
  if (piece.size() > quoted_bytes) text += "...";
  return text;
}

// One of the two arrays: its name, the macro that gives its row width, and where its bytes go.
struct ArrayToRead {
  std::string_view name;
  std::string_view row_macro;
  std::int32_t row_bytes;
  std::vector<std::uint8_t>& bytes;
};

// How a row line ends.
enum class RowEnd { failed, next_row, array_closed };

struct Reader {
  TextInput& input;
  CLexer lexer{input};
  std::array<std::optional<std::int64_t>, 4> macros{};
  std::array<std::int64_t, 4> macro_lines{};
  std::optional<SourcePlanes> planes;  // once the macros are complete
  std::optional<SourceFault> fault;    // the first one found

  explicit Reader(TextInput& text) : input(text) { lexer.set_line_limit(short_line_bytes); }

  // The next token; where the text stops early, the end, with the reason recorded.
  const Token& peek() {
    const Token& token = lexer.peek();
    if (token.kind == Kind::end && lexer.stop() != CLexer::Stop::none) record_stop();
    return token;
  }
  Token next() {
    peek();
    return lexer.next();
  }
  // Takes the line ends before the next token.
  const Token& peek_past_line_ends() {
    while (peek().kind == Kind::line_end) next();
    return peek();
  }

  void record_stop() {
    switch (lexer.stop()) {
      case CLexer::Stop::none: break;
      case CLexer::Stop::line_too_long:
        fail(lexer.line(), {"a line longer than ", std::to_string(lexer.line_limit()),
                            " bytes, more than any line here can need"});
        break;
      case CLexer::Stop::cr_alone:
        fail(lexer.line(), {"a line ends with CR alone; only LF and CR LF line ends are read"});
        break;
      case CLexer::Stop::token_too_long:
        fail(lexer.line(),
             {"a name or number longer than ", std::to_string(TextInput::lookahead), " bytes"});
        break;
      case CLexer::Stop::unclosed_comment:
        fail(lexer.line(), {"a comment begun with /* is not closed before the file ends"});
        break;
      case CLexer::Stop::read_failed:
        fail(lexer.line(), {"the file could not be read to its end"});
        fault->reason = SourceFault::Reason::read_failed;
        fault->error_number = input.read_error();
        break;
    }
  }

  // Records the fault, unless an earlier one stands; the message is the pieces joined.
  bool fail(std::int64_t line, std::initializer_list<std::string_view> pieces) {
    if (fault) return false;
    std::string message;
    for (const auto piece : pieces) message += piece;
    fault = SourceFault{SourceFault::Reason::not_such_a_source, std::max<std::int64_t>(line, 1),
                        std::move(message), 0};
    return false;
  }

  // The fault for a text that ends where more must follow.
  bool fail_at_end(std::initializer_list<std::string_view> pieces) {
    return fail(lexer.line(), pieces);
  }

  // The marked text, up to the first of stops or the line's end, as a message shows it.
  std::string quoted_from_mark(std::string_view stops) {
    return shown(without_trailing_blanks(lexer.text_from_mark(stops, quote_search_bytes)));
  }

  // The rest of the line from the token ahead, as a message shows it.
  std::string rest_of_line() {
    lexer.mark_token();
    return quoted_from_mark("");
  }

  bool unexpected(const Token& token) {
    const std::int64_t line = token.line;
    return fail(line, {"unexpected text: ", rest_of_line()});
  }

  // "#define NAME (value)", the "#" taken. The value may stand bare or in any number of
  // parentheses, as a compiler takes it.
  bool read_macro(std::int64_t line) {
    const Token& name = peek();
    std::size_t m = 0;
    while (m < macro_names.size() && !name.is_name(macro_names[m])) ++m;
    if (m == macro_names.size()) {
      return fail(line, {"unknown macro: ", c_source::define, " ", rest_of_line()});
    }
    next();
    if (macros[m]) return fail(line, {macro_names[m], " is defined twice"});
    const Token& open = peek();
    if (open.is('(') && !open.follows_blank) {
      // NAME(value) defines a function-like macro, which the arrays' code cannot use as a size.
      return fail(line, {macro_names[m], " is defined as a function-like macro: \"", macro_names[m],
                         "(\" needs a blank before its \"(\""});
    }
    std::size_t depth = 0;
    for (; peek().is('('); next()) ++depth;
    const Token& number = peek();
    const auto value = number.kind == Kind::number ? count_value(number.text) : std::nullopt;
    if (!value || *value < 1) {
      return fail(line, {macro_names[m], " is not a whole number from 1 to 2147483647"});
    }
    next();
    for (; depth > 0; --depth, next()) {
      if (peek().is(')')) continue;
      const Kind kind = peek().kind;
      if (kind == Kind::line_end || kind == Kind::end) {
        return fail(line, {macro_names[m], " has a \"(\" without its \")\""});
      }
      return fail(line, {macro_names[m], " is an expression, which is not read: write its value, ",
                         "bare or in parentheses"});
    }
    const Kind after = peek().kind;
    if (after != Kind::line_end && after != Kind::end) {
      return fail(line, {"unexpected text after ", macro_names[m], "'s value: ", rest_of_line()});
    }
    macros[m] = value;
    macro_lines[m] = line;
    return true;
  }

  // A directive, at its "#": only the four macros' definitions are read.
  bool read_directive() {
    const Token hash = peek();
    lexer.mark_token();
    next();
    if (!peek().is_name("define")) {
      return fail(hash.line, {"unexpected text: ", quoted_from_mark("")});
    }
    next();
    if (planes) return fail(hash.line, {"a #define after the arrays have begun"});
    return read_macro(hash.line);
  }

  // All four macros are there and the row widths agree with the picture's width.
  bool check_macros(std::int64_t line) {
    for (std::size_t m = 0; m < macro_names.size(); ++m) {
      if (!macros[m]) return fail(line, {"no #define ", macro_names[m], " before the arrays"});
    }
    const std::int64_t width = *macros[c_source::width_macro];
    const std::pair<c_source::Macro, std::int64_t> row_widths[] = {
        {c_source::grey_bytes_macro, grey_row_bytes(width)},
        {c_source::red_bytes_macro, red_row_bytes(width)}};
    for (const auto& [macro, needed] : row_widths) {
      if (*macros[macro] != needed) {
        return fail(macro_lines[macro],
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
    const auto row_bytes = static_cast<std::uint64_t>(planes->grey_row_bytes);
    lexer.set_line_limit(static_cast<std::size_t>(
        std::min<std::uint64_t>(row_bytes * row_line_bytes_a_byte + short_line_bytes,
                                std::numeric_limits<std::size_t>::max() / 2)));
    reserve(planes->grey, planes->grey_row_bytes);
    reserve(planes->red, planes->red_row_bytes);
    return true;
  }

  // Memory for a plane as the file can fill it: each byte takes at least two characters.
  void reserve(std::vector<std::uint8_t>& plane, std::int32_t row_bytes) {
    const std::uint64_t declared =
        static_cast<std::uint64_t>(row_bytes) * static_cast<std::uint64_t>(planes->height);
    const std::uint64_t fillable = input.size() ? *input.size() / 2 : unknown_size_reserve;
    plane.reserve(static_cast<std::size_t>(std::min(declared, fillable)));
  }

  // "const unsigned char NAME[size] PROGMEM = {", at its "const", then the rows.
  bool read_array(bool grey) {
    const Token start = peek();
    lexer.mark_token();
    for (const std::string_view word : {"const", "unsigned", "char"}) {
      if (!peek_past_line_ends().is_name(word)) {
        return fail(start.line, {"unexpected text: ", quoted_from_mark("")});
      }
      next();
    }
    if (!planes && !check_macros(start.line)) return false;
    const ArrayToRead array =
        grey ? ArrayToRead{c_source::grey_array, macro_names[c_source::grey_bytes_macro],
                           planes->grey_row_bytes, planes->grey}
             : ArrayToRead{c_source::red_array, macro_names[c_source::red_bytes_macro],
                           planes->red_row_bytes, planes->red};
    const std::int64_t rows = planes->height;
    if (!peek_past_line_ends().is_name(array.name)) {
      return fail(peek().line, {"expected the array ", array.name});
    }
    next();
    if (!peek_past_line_ends().is('['))
      return fail(peek().line, {"expected the array ", array.name});
    next();
    const Token count = peek_past_line_ends();
    const auto declared = count.kind == Kind::number ? count_value(count.text) : std::nullopt;
    if (count.kind == Kind::number && !declared) {
      return fail(count.line, {array.name, "'s element count ", shown(count.text),
                               " is not a whole number from 0 to 2147483647"});
    }
    if (declared) next();
    if (!declared || !peek_past_line_ends().is(']')) {
      return fail(count.line, {array.name, " has no element count"});
    }
    next();
    if (*declared != array.row_bytes * rows) {
      return fail(count.line,
                  {array.name, " declares ", std::to_string(*declared),
                   " elements, but the macros give ", std::to_string(array.row_bytes * rows)});
    }
    for (const char* word : {c_source::progmem.data(), "="}) {
      const Token& token = peek_past_line_ends();
      if (!(token.is_name(word) || (word[0] == '=' && token.is('=')))) {
        return fail(token.line, {"expected \"", c_source::progmem, " =\" after ", array.name, "[",
                                 std::to_string(*declared), "]"});
      }
      next();
    }
    const Token& open = peek_past_line_ends();
    if (!open.is('{')) return fail(open.line, {"expected \"{\" to open ", array.name});
    next();
    return read_rows(array);
  }

  bool read_rows(const ArrayToRead& array) {
    const std::int64_t rows = planes->height;
    std::int64_t rows_read = 0;
    while (true) {
      const Token token = peek_past_line_ends();
      if (token.kind == Kind::end) return fail_at_end({array.name, " ends without \"};\""});
      if (token.is('}')) {
        // After a row that ended with a comma, which C allows before the close.
        next();
        return close_array(array, rows_read, rows);
      }
      if (rows_read == rows) {
        return fail(token.line, {array.name, " has more rows than ",
                                 macro_names[c_source::height_macro], ", ", std::to_string(rows)});
      }
      ++rows_read;
      switch (read_row(array)) {
        case RowEnd::failed: return false;
        case RowEnd::next_row: break;
        case RowEnd::array_closed: return close_array(array, rows_read, rows);
      }
    }
  }

  // After the "}" that ends the array: its ";", and the rows counted.
  bool close_array(const ArrayToRead& array, std::int64_t rows_read, std::int64_t rows) {
    const Token semicolon = peek();
    if (!semicolon.is(';')) {
      return fail(semicolon.line, {array.name, " row does not end with \",\" or \"};\""});
    }
    next();
    if (rows_read != rows) {
      return fail(semicolon.line,
                  {array.name, " has ", std::to_string(rows_read), " rows, but ",
                   macro_names[c_source::height_macro], " is ", std::to_string(rows)});
    }
    return true;
  }

  bool wrong_row_length(const ArrayToRead& array, std::int64_t line, std::size_t count) {
    return fail(line, {array.name, " row has ", std::to_string(count), " bytes, but ",
                       array.row_macro, " is ", std::to_string(array.row_bytes)});
  }

  // One row line, from its first element on.
  RowEnd read_row(const ArrayToRead& array) {
    const std::size_t start = array.bytes.size();
    const auto row_bytes = static_cast<std::size_t>(array.row_bytes);
    const auto counted = [&] { return array.bytes.size() - start; };
    bool after_comma = false;
    while (true) {
      if (lexer.take_hex_bytes(row_bytes - counted(), array.bytes) != 0) after_comma = true;
      Token token = peek();
      if (after_comma && (token.kind == Kind::line_end || token.is('}'))) {
        if (counted() != row_bytes) return failed(wrong_row_length(array, token.line, counted()));
        next();
        return token.is('}') ? RowEnd::array_closed : RowEnd::next_row;
      }
      if (token.kind == Kind::end) return failed(fail_at_end({array.name, " ends without \"};\""}));
      // An element.
      lexer.mark_token();
      const auto value = token.kind == Kind::number ? byte_value(token.text) : std::nullopt;
      if (!value) return not_a_byte(array, token.line);
      if (counted() == row_bytes) {
        return failed(
            fail(token.line, {array.name, " row has more than ", std::to_string(row_bytes),
                              " bytes, but ", array.row_macro, " is ", std::to_string(row_bytes)}));
      }
      next();
      array.bytes.push_back(*value);
      token = peek();
      if (token.is(',')) {
        next();
        after_comma = true;
        continue;
      }
      if (token.is('}')) {
        if (counted() != row_bytes) return failed(wrong_row_length(array, token.line, counted()));
        next();
        return RowEnd::array_closed;
      }
      if (token.kind == Kind::line_end) {
        return failed(fail(token.line, {array.name, " row does not end with \",\" or \"};\""}));
      }
      if (token.kind == Kind::end) return failed(fail_at_end({array.name, " ends without \"};\""}));
      return not_a_byte(array, token.line);  // more follows the number before its comma
    }
  }

  RowEnd not_a_byte(const ArrayToRead& array, std::int64_t line) {
    return failed(
        fail(line, {"\"", quoted_from_mark(",}"), "\" in ", array.name, " is not a byte"}));
  }

  static RowEnd failed(bool) { return RowEnd::failed; }

  bool read_all() {
    bool grey_done = false;
    bool red_done = false;
    while (true) {
      const Token& token = peek_past_line_ends();
      if (token.kind == Kind::end) break;
      if (token.is('#')) {
        if (!read_directive()) return false;
        continue;
      }
      if (token.is_name("const") && !red_done) {
        if (!read_array(!grey_done)) return false;
        (grey_done ? red_done : grey_done) = true;
        continue;
      }
      return unexpected(token);
    }
    if (fault) return false;
    if (!grey_done) return fail_at_end({"no ", c_source::grey_array, " array"});
    if (!red_done) return fail_at_end({"no ", c_source::red_array, " array"});
    return true;
  }
};

}  // namespace

Result<SourcePlanes, SourceFault> read_c_source(TextInput& input) {
  Reader reader(input);
  if (!reader.read_all()) return *reader.fault;
  return std::move(*reader.planes);
}

Result<SourcePlanes, SourceFault> read_c_source(std::string_view text) {
  TextInput input(text);
  return read_c_source(input);
}

Result<SourcePlanes, SourceFault> read_c_source(std::FILE* file) {
  TextInput input(file);
  return read_c_source(input);
}

Result<SourcePlanes, SourceFault> read_c_source_file(const NativeChar* path) {
  const auto file = open_file(path, OpenMode::read_binary);
  if (!file) {
    return SourceFault{SourceFault::Reason::cannot_open, 1, {}, file.error().error_number};
  }
  return read_c_source(file->get());
}

}  // namespace bmp2epd
