// The grammar of bmp2epd-layout's files, on the tokens that c_lexer.h gives: the first comment
// names the picture, its layout and its size; preprocessor lines are passed over but for the
// size macros and the branches for AVR and other targets; each array is read whole, and the
// AVR's compressed rows out of the assembler text that holds them; declarations and function
// bodies are passed over.
#include "c_source/layout_reader.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>

#include "bmp2epd_unpack.h"
#include "c_source/c_constants.h"
#include "c_source/c_lexer.h"
#include "c_source/text_input.h"
#include "planes/layout_pixels.h"
#include "planes/plane_layout.h"

namespace bmp2epd {

namespace {

using Kind = Token::Kind;

// What the first comment says after the name: "<name>: W x H pixels in the <kind> layout (".
constexpr std::string_view kind_marker = " layout (";
constexpr std::string_view writer_marker = " by bmp2epd-layout";
// What follows it in each kind of file.
constexpr std::string_view unit_marker = " by bmp2epd-layout: the arrays and the functions";
constexpr std::string_view header_marker = " by bmp2epd-layout. Its unit";
// How far into the text the first comment may reach.
constexpr std::size_t most_comment_bytes = 4096;

// Changes ASCII letters only and leaves other bytes as they are. A layout named "cat_2" has macros
// that begin with "CAT_2_".
std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

SourceFault fault(std::int64_t line, std::initializer_list<std::string_view> pieces) {
  SourceFault f;
  f.line = line;
  for (const auto piece : pieces) f.message += piece;
  return f;
}

// The text of the comment that begins the text (after a UTF-8 byte-order mark), its lines joined
// by blanks; empty where the text begins otherwise.
std::string first_comment(std::string_view text) {
  text = text.substr(0, most_comment_bytes);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string_view body;
  if (text.substr(0, 2) == "//") {
    body = text.substr(
        2, text.find('\n') == std::string_view::npos ? text.size() - 2 : text.find('\n') - 2);
  } else if (text.substr(0, 2) == "/*") {
    const auto end = text.find("*/");
    if (end == std::string_view::npos) return "";
    body = text.substr(2, end - 2);
  } else {
    return "";
  }
  std::string joined;
  bool blank = false;
  for (const char c : body) {
    const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (space) {
      blank = !joined.empty();
      continue;
    }
    if (blank) joined += ' ';
    blank = false;
    joined += c;
  }
  return joined;
}

std::optional<LayoutOutput> output_of_comment(std::string_view comment) {
  if (comment.find(kind_marker) == std::string_view::npos) return std::nullopt;
  if (comment.rfind(unit_marker) != std::string_view::npos) return LayoutOutput::unit;
  if (comment.rfind(header_marker) != std::string_view::npos) return LayoutOutput::header;
  if (comment.rfind(writer_marker) != std::string_view::npos) return LayoutOutput::one_file;
  return std::nullopt;
}

std::optional<std::int64_t> whole_number(std::string_view text) {
  if (text.empty() || text.size() > 10 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return value;
}

// What the first comment says: "<name>: W x H pixels in the <kind> layout (<details>), ...".
struct Head {
  std::string name;
  LayoutKind kind = LayoutKind::planes;
  int ink = 1;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::optional<std::int64_t> padded_row_bytes;  // "rows padded to N pixels: B bytes"
  std::string unit_file;                         // a header's: Its unit, "<file>", defines ...
};

Result<Head, SourceFault> read_head(std::string_view comment) {
  const auto wrong = [] {
    return fault(1, {"the first comment does not name the picture as bmp2epd-layout writes it"});
  };
  Head head;
  const auto colon = comment.find(": ");
  const auto kind_end = comment.find(kind_marker);
  if (colon == std::string_view::npos || kind_end == std::string_view::npos || kind_end < colon) {
    return wrong();
  }
  head.name = std::string(comment.substr(0, colon));
  // "W x H pixels in the <kind>"
  const std::string_view size = comment.substr(colon + 2, kind_end - colon - 2);
  const auto by = size.find(" x ");
  const auto pixels = size.find(" pixels in the ");
  if (by == std::string_view::npos || pixels == std::string_view::npos || pixels < by) {
    return wrong();
  }
  const auto width = whole_number(size.substr(0, by));
  const auto height = whole_number(size.substr(by + 3, pixels - by - 3));
  const auto kind = layout_kind_named(size.substr(pixels + 15));
  if (!width || !height) return wrong();
  if (!kind) return fault(1, {"no layout named ", size.substr(pixels + 15)});
  head.width = *width;
  head.height = *height;
  head.kind = *kind;
  const auto details_start = kind_end + kind_marker.size();
  const auto details_end = comment.find(')', details_start);
  if (details_end == std::string_view::npos) return wrong();
  const std::string_view details = comment.substr(details_start, details_end - details_start);
  if (has_ink_bit(head.kind)) {
    if (details.substr(0, 6) == "ink 0,") {
      head.ink = 0;
    } else if (details.substr(0, 6) == "ink 1,") {
      head.ink = 1;
    } else {
      return fault(1, {"the first comment does not say the layout's ink"});
    }
  }
  constexpr std::string_view padded = "pixels: ";
  if (const auto at = details.find(padded); at != std::string_view::npos) {
    const std::string_view rest = details.substr(at + padded.size());
    head.padded_row_bytes = whole_number(rest.substr(0, rest.find(' ')));
    if (!head.padded_row_bytes) return wrong();
  }
  if (const auto at = comment.rfind(header_marker); at != std::string_view::npos) {
    const std::string_view rest = comment.substr(at + header_marker.size());
    if (rest.substr(0, 3) == ", \"") {
      head.unit_file = std::string(rest.substr(3, rest.find('"', 3) - 3));
    }
  }
  return head;
}

// The targets that a part of a unit is compiled for.
struct Targets {
  bool avr = true;
  bool others = true;
};

// What a preprocessor condition says of the AVR: only on it, never on it, or it does not say.
Targets targets_of_condition(std::string_view condition) {
  const auto has = [&](std::string_view text) {
    return condition.find(text) != std::string_view::npos;
  };
  if (has("!defined(__AVR__)")) return {false, true};
  if (has("defined(__AVR__)")) return {true, false};
  return {};
}

// The branches of #if, #elif and #else that the text stands in, each with its targets.
class Branches {
 public:
  void open(std::string_view condition) {
    const Targets t = targets_of_condition(condition);
    frames_.push_back({t, definite(t)});
  }
  void next(std::string_view condition, bool is_else) {
    if (frames_.empty()) return;
    Frame& frame = frames_.back();
    Targets t = is_else ? Targets{} : targets_of_condition(condition);
    // What an earlier branch took for certain is not this one's.
    t.avr = t.avr && !frame.taken.avr;
    t.others = t.others && !frame.taken.others;
    frame.targets = t;
    const Targets d = definite(t);
    frame.taken = {frame.taken.avr || d.avr, frame.taken.others || d.others};
  }
  void close() {
    if (!frames_.empty()) frames_.pop_back();
  }
  Targets now() const {
    Targets t;
    for (const Frame& frame : frames_) {
      t.avr = t.avr && frame.targets.avr;
      t.others = t.others && frame.targets.others;
    }
    return t;
  }

 private:
  // A branch that names the AVR takes it, or the others, for certain; one that does not say
  // takes neither for certain.
  static Targets definite(Targets t) {
    if (t.avr && t.others) return {false, false};
    return t;
  }
  struct Frame {
    Targets targets;
    Targets taken;
  };
  std::vector<Frame> frames_;
};

struct ReadArray {
  std::vector<std::uint8_t> bytes;
  Targets targets;
  std::int64_t line = 0;
};

// The value of a string literal's escapes as the assembler text uses them.
std::string string_value(std::string_view literal) {
  std::string text;
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    if (literal[i] == '\\' && i + 2 < literal.size()) {
      ++i;
      text += literal[i] == 'n' ? '\n' : literal[i] == 't' ? '\t' : literal[i];
      continue;
    }
    text += literal[i];
  }
  return text;
}

class LayoutGrammar {
 public:
  explicit LayoutGrammar(TextInput& input) : lexer_(input) {
    // Memory does not grow with a line, which only bounds how soon a line of no C is refused.
    lexer_.set_line_limit(std::numeric_limits<std::size_t>::max() / 2);
  }

  std::map<std::string, std::int64_t> macros;
  std::map<std::string, ReadArray> arrays;  // C arrays, and the AVR's assembled ones

  std::optional<SourceFault> read() {
    while (true) {
      const Token token = lexer_.peek();
      if (token.kind == Kind::end) return stopped();
      if (token.kind == Kind::line_end || token.is(';')) {
        lexer_.next();
      } else if (token.is('#')) {
        if (auto f = read_directive()) return f;
      } else if (token.is_name("__asm__")) {
        if (auto f = read_assembly()) return f;
      } else if (token.kind == Kind::name) {
        if (auto f = read_declaration()) return f;
      } else {
        return fault(token.line, {"unexpected text: ", std::string(token.text)});
      }
    }
  }

 private:
  std::optional<SourceFault> stopped() {
    switch (lexer_.stop()) {
      case CLexer::Stop::none: return std::nullopt;
      case CLexer::Stop::cr_alone:
        return fault(lexer_.line(),
                     {"a line ends with CR alone; only LF and CR LF line ends are read"});
      case CLexer::Stop::unclosed_comment:
        return fault(lexer_.line(), {"a comment begun with /* is not closed before the file ends"});
      case CLexer::Stop::read_failed: {
        SourceFault f = fault(lexer_.line(), {});
        f.reason = SourceFault::Reason::read_failed;
        return f;
      }
      case CLexer::Stop::token_too_long:
      case CLexer::Stop::line_too_long:
        return fault(lexer_.line(), {"a name or number longer than any here can be"});
    }
    return std::nullopt;
  }

  // The text of the rest of the line, its tokens joined without blanks.
  std::string rest_of_line() {
    std::string text;
    while (lexer_.peek().kind != Kind::line_end && lexer_.peek().kind != Kind::end) {
      text += lexer_.next().text;
    }
    return text;
  }

  // "#define NAME value", where the value may stand in parentheses, and the branches; other
  // lines are passed over.
  std::optional<SourceFault> read_directive() {
    lexer_.next();
    const Token directive = lexer_.peek();
    if (directive.kind != Kind::name) {
      rest_of_line();
      return std::nullopt;
    }
    lexer_.next();
    const std::string_view word = directive.text;
    if (word == "if" || word == "ifdef" || word == "ifndef") {
      branches_.open(rest_of_line());
    } else if (word == "elif" || word == "else") {
      branches_.next(rest_of_line(), word == "else");
    } else if (word == "endif") {
      branches_.close();
      rest_of_line();
    } else if (word == "define") {
      return read_define();
    } else {
      rest_of_line();
    }
    return std::nullopt;
  }

  std::optional<SourceFault> read_define() {
    const Token name = lexer_.next();
    if (name.kind != Kind::name) return fault(name.line, {"a #define without a name"});
    const std::string macro(name.text);
    while (lexer_.peek().is('(')) lexer_.next();
    const Token value = lexer_.peek();
    if (value.kind == Kind::number) {
      const auto number = c_integer(value.text);
      if (number &&
          *number <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        if (macros.count(macro) != 0) return fault(name.line, {macro, " is defined twice"});
        macros[macro] = static_cast<std::int64_t>(*number);
      }
    }
    rest_of_line();
    return std::nullopt;
  }

  // "[static] const unsigned char NAME[N] ATTRIBUTES = { bytes };", read whole; any other
  // declaration or definition (of a type, a function, an extern array) passed over to its ";"
  // or its body's "}".
  std::optional<SourceFault> read_declaration() {
    const std::int64_t line = lexer_.peek().line;
    std::vector<std::string> words;
    while (lexer_.peek().kind == Kind::name) words.emplace_back(lexer_.next().text);
    const bool array_head =
        lexer_.peek().is('[') && words.size() >= 4 && words[words.size() - 4] == "const" &&
        words[words.size() - 3] == "unsigned" && words[words.size() - 2] == "char" &&
        (words.size() == 4 || (words.size() == 5 && words[0] == "static"));
    if (array_head) {
      // Its count, its attributes: all up to "=", or ";" where it is only declared.
      while (lexer_.peek().kind != Kind::end && !lexer_.peek().is('=') && !lexer_.peek().is(';')) {
        lexer_.next();
      }
      if (lexer_.peek().is('=')) return read_array(words.back(), line);
    }
    return pass_over();
  }

  std::optional<SourceFault> pass_over() {
    int depth = 0;
    while (true) {
      const Token token = lexer_.peek();
      if (token.kind == Kind::end) return stopped();
      if (token.is('#') && depth > 0) {
        // A directive inside a body: its line, and the branches it opens or closes.
        if (auto f = read_directive()) return f;
        continue;
      }
      lexer_.next();
      if (token.is('{')) ++depth;
      if (token.is('}') && --depth <= 0) return std::nullopt;
      if (token.is(';') && depth == 0) return std::nullopt;
    }
  }

  std::optional<SourceFault> read_array(const std::string& name, std::int64_t line) {
    lexer_.next();  // "="
    if (!lexer_.next().is('{')) return fault(line, {"expected \"{\" after ", name, "'s \"=\""});
    ReadArray array;
    array.line = line;
    array.targets = branches_.now();
    while (true) {
      lexer_.take_hex_bytes(std::numeric_limits<std::size_t>::max() / 8, array.bytes);
      const Token token = lexer_.next();
      if (token.kind == Kind::line_end || token.is(',')) continue;
      if (token.is('}')) break;
      const auto value = token.kind == Kind::number ? c_integer(token.text) : std::nullopt;
      if (!value || *value > 255) {
        if (token.kind == Kind::end) {
          if (auto f = stopped()) return f;
          return fault(lexer_.line(), {name, " does not end before the file does"});
        }
        return fault(token.line, {"\"", std::string(token.text), "\" in ", name, " is not a byte"});
      }
      array.bytes.push_back(static_cast<std::uint8_t>(*value));
    }
    if (!lexer_.next().is(';')) return fault(lexer_.line(), {name, " does not end with \"};\""});
    return keep(name, std::move(array));
  }

  std::optional<SourceFault> keep(const std::string& name, ReadArray array) {
    auto& there = arrays[name + (array.targets.others ? "" : "@avr")];
    if (!there.bytes.empty() || there.line != 0) {
      return fault(array.line, {name, " is defined twice"});
    }
    there = std::move(array);
    return std::nullopt;
  }

  // "__asm__(" string literals ");": the AVR's compressed rows, each an object of the text's
  // first ".global NAME" with its bytes in ".byte" lines. A description of the rows may follow
  // in the same text, its numbers in lines of other directives.
  std::optional<SourceFault> read_assembly() {
    const std::int64_t line = lexer_.next().line;
    if (!lexer_.next().is('(')) return fault(line, {"expected \"(\" after __asm__"});
    std::string text;
    while (true) {
      const Token token = lexer_.next();
      if (token.kind == Kind::line_end) continue;
      if (token.is(')')) break;
      if (token.kind != Kind::string) {
        return fault(token.line, {"unexpected text in __asm__: ", std::string(token.text)});
      }
      text += string_value(token.text);
    }
    std::string name;
    ReadArray array;
    array.line = line;
    array.targets = branches_.now();
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      const std::string_view assembler_line = std::string_view(text).substr(at, end - at);
      at = end + 1;
      if (assembler_line.substr(0, 8) == ".global ") {
        if (name.empty()) name = std::string(assembler_line.substr(8));
      } else if (assembler_line.substr(0, 6) == ".byte ") {
        std::string_view values = assembler_line.substr(6);
        while (!values.empty()) {
          const auto comma = std::min(values.find(','), values.size());
          const auto value = c_integer(values.substr(0, comma));
          if (!value || *value > 255) {
            return fault(line, {"a byte of ", name, "'s assembler text is not a byte"});
          }
          array.bytes.push_back(static_cast<std::uint8_t>(*value));
          values.remove_prefix(std::min(comma + 1, values.size()));
        }
      }
    }
    if (name.empty()) return std::nullopt;
    // Assembled for the AVR alone, in a branch of its own.
    array.targets = {true, false};
    return keep(name, std::move(array));
  }

  CLexer lexer_;
  Branches branches_;
};

// A pixel's place in the picture.
struct At {
  std::int64_t x;
  std::int64_t y;
};

// The value of the pixel at a place of an array of rows, bits a pixel, in the planes' bit order.
unsigned value_at(const std::vector<std::uint8_t>& array, std::int64_t row_bytes, int bits, At at) {
  const auto byte = array[static_cast<std::size_t>(at.y * row_bytes + pixel_byte_of(at.x, bits))];
  return byte >> pixel_shift_of(at.x, bits) & ((1U << bits) - 1);
}

// The rows that compressed data gives, decoded as the firmware decodes them.
Result<std::vector<std::uint8_t>, SourceFault> unpacked(const ReadArray& packed,
                                                        const std::string& name,
                                                        std::string_view target,
                                                        std::int64_t row_bytes,
                                                        std::int64_t height) {
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(row_bytes * height));
  // The decoder counts the data's bytes in the firmware's own type, 32 bits on some hosts too.
  const auto size = static_cast<bmp2epd_offset>(packed.bytes.size());
  if (size != packed.bytes.size()) {
    return fault(packed.line, {"the compressed rows of ", name, target,
                               " are more bytes than the decoder counts"});
  }
  bmp2epd_cursor cursor{};
  for (std::int64_t y = 0; y < height; ++y) {
    if (bmp2epd_unpack_row(packed.bytes.data(), size, static_cast<unsigned int>(row_bytes), &cursor,
                           static_cast<unsigned int>(y),
                           rows.data() + static_cast<std::size_t>(y * row_bytes)) != 0) {
      return fault(packed.line, {"the compressed rows of ", name, target,
                                 " are not what the decoder reads: row ", std::to_string(y),
                                 " cannot be decoded"});
    }
  }
  return rows;
}

// An array of a unit as a target reads it: whole, in parts for the AVR, or compressed.
struct Found {
  const ReadArray* whole = nullptr;
  std::vector<const ReadArray*> parts;
  bool compressed = false;
};

// The link prefix that a unit's compressed arrays carry before the picture's name, which
// bmp2epd-layout --link-prefix gives them (the CMake package does, to keep each firmware
// target's pictures apart); empty where they carry none. Arrays kept as they are carry none.
std::string link_prefix_of(const std::map<std::string, ReadArray>& arrays, const std::string& name,
                           LayoutKind kind) {
  for (const auto& entry : arrays) {
    const std::string_view symbol = std::string_view(entry.first).substr(0, entry.first.find('@'));
    for (const LayoutArrayShape& shape : layout_arrays(kind)) {
      const std::string own = name + "_" + std::string(shape.suffix) + "_packed";
      if (symbol.size() > own.size() && symbol.ends_with(own)) {
        return std::string(symbol.substr(0, symbol.size() - own.size()));
      }
    }
  }
  return "";
}

Found array_for(const std::map<std::string, ReadArray>& arrays, const std::string& name,
                const std::string& link_prefix, bool avr) {
  const auto at = [&](const std::string& key) -> const ReadArray* {
    const auto found = arrays.find(key);
    if (found == arrays.end()) return nullptr;
    const Targets t = found->second.targets;
    return (avr ? t.avr : t.others) ? &found->second : nullptr;
  };
  const std::string suffix = avr ? "@avr" : "";
  const std::string packed_name = link_prefix + name + "_packed";
  Found found;
  if (const ReadArray* packed = at(packed_name + suffix); packed != nullptr) {
    found.whole = packed;
    found.compressed = true;
  } else if (const ReadArray* packed_anywhere = at(packed_name); packed_anywhere != nullptr) {
    found.whole = packed_anywhere;
    found.compressed = true;
  } else if (const ReadArray* whole = at(name + suffix); whole != nullptr) {
    found.whole = whole;
  } else if (const ReadArray* everywhere = at(name); everywhere != nullptr) {
    found.whole = everywhere;
  } else if (avr) {
    for (int part = 0;; ++part) {
      const ReadArray* piece = at(name + "_" + std::to_string(part) + suffix);
      if (piece == nullptr) break;
      found.parts.push_back(piece);
    }
  }
  return found;
}

// The rows of an array as a target reads them, or why they cannot be read.
Result<std::vector<std::uint8_t>, SourceFault> rows_for(const Found& found, const std::string& name,
                                                        std::int64_t row_bytes, std::int64_t height,
                                                        bool avr) {
  const std::string target = avr ? " for the AVR" : "";
  if (found.whole == nullptr && found.parts.empty()) {
    return fault(1, {"no array ", name, target});
  }
  if (found.compressed) return unpacked(*found.whole, name, target, row_bytes, height);
  std::vector<std::uint8_t> rows;
  std::int64_t line = 1;
  if (found.whole != nullptr) {
    rows = found.whole->bytes;
    line = found.whole->line;
  } else {
    for (const ReadArray* part : found.parts) {
      rows.insert(rows.end(), part->bytes.begin(), part->bytes.end());
    }
    line = found.parts.front()->line;
  }
  if (static_cast<std::int64_t>(rows.size()) != row_bytes * height) {
    return fault(line, {name, target, " has ", std::to_string(rows.size()),
                        " bytes, but its size gives ", std::to_string(row_bytes * height)});
  }
  return rows;
}

}  // namespace

std::optional<LayoutOutput> layout_output_of(std::string_view text) {
  return output_of_comment(first_comment(text));
}

Result<LayoutSource, SourceFault> read_layout_source(TextInput& input) {
  const std::string comment = first_comment(input.ahead(most_comment_bytes));
  const auto output = output_of_comment(comment);
  if (!output) return fault(1, {"the first comment is not bmp2epd-layout's"});
  auto head = read_head(comment);
  if (!head) return head.error();
  LayoutSource layout;
  layout.output = *output;
  layout.name = head->name;
  layout.unit_file = head->unit_file;
  layout.kind = head->kind;
  layout.ink = head->ink;
  if (layout.output == LayoutOutput::header) return layout;

  LayoutGrammar grammar(input);
  if (auto f = grammar.read()) return *f;
  const std::string prefix = upper(layout.name) + "_";
  const auto macro = [&](std::string_view suffix) -> std::optional<std::int64_t> {
    const auto found = grammar.macros.find(prefix + std::string(suffix));
    if (found == grammar.macros.end() || found->second < 1) return std::nullopt;
    return found->second;
  };
  // A one-file layout says its sizes in macros; a unit's are in its header, and its first
  // comment says them too.
  const bool one_file = layout.output == LayoutOutput::one_file;
  const auto width = one_file ? macro("WIDTH_PIXELS") : head->width;
  const auto height = one_file ? macro("HEIGHT_PIXELS") : head->height;
  if (!width || !height) {
    return fault(1, {"no #define ", prefix, "WIDTH_PIXELS and ", prefix, "HEIGHT_PIXELS"});
  }
  layout.width = *width;
  layout.height = *height;
  if (!planes_fit_c_arrays(layout.width, layout.height)) {
    return fault(1, {"a picture of this size has no planes of C arrays"});
  }
  const std::string link_prefix =
      one_file ? "" : link_prefix_of(grammar.arrays, layout.name, layout.kind);
  for (const LayoutArrayShape& shape : layout_arrays(layout.kind)) {
    const std::string array = layout.name + "_" + std::string(shape.suffix);
    const std::int64_t natural = (layout.width * shape.bits_a_pixel + 7) / 8;
    std::int64_t row_bytes = natural;
    if (one_file) {
      const auto declared = macro(shape.row_bytes_macro);
      if (!declared) return fault(1, {"no #define ", prefix, shape.row_bytes_macro});
      row_bytes = *declared;
    } else if (head->padded_row_bytes && layout.kind != LayoutKind::planes) {
      row_bytes = *head->padded_row_bytes;
    }
    if (row_bytes < natural) {
      return fault(1, {prefix, shape.row_bytes_macro, " is too small for ",
                       std::to_string(layout.width), " pixels"});
    }
    const Found others = array_for(grammar.arrays, array, link_prefix, false);
    auto rows = rows_for(others, array, row_bytes, layout.height, false);
    if (!rows) return rows.error();
    if (!one_file) {
      // The AVR reads the same rows, from data of its own.
      const Found avr = array_for(grammar.arrays, array, link_prefix, true);
      auto avr_rows = rows_for(avr, array, row_bytes, layout.height, true);
      if (!avr_rows) return avr_rows.error();
      if (*avr_rows != *rows) {
        const std::int64_t line = avr.whole != nullptr ? avr.whole->line : avr.parts.front()->line;
        return fault(line, {array, "'s rows for the AVR differ from those for other targets"});
      }
      layout.compressed = layout.compressed || others.compressed;
    }
    layout.row_bytes.push_back(row_bytes);
    layout.arrays.push_back(std::move(*rows));
  }
  return layout;
}

Result<LayoutSource, SourceFault> read_layout_source(std::string_view text) {
  TextInput input(text);
  return read_layout_source(input);
}

SourcePlanes planes_as_the_panel_shows(const LayoutSource& layout) {
  SourcePlanes planes;
  planes.width = static_cast<std::int32_t>(layout.width);
  planes.height = static_cast<std::int32_t>(layout.height);
  planes.grey_row_bytes = static_cast<std::int32_t>(grey_row_bytes(layout.width));
  planes.red_row_bytes = static_cast<std::int32_t>(red_row_bytes(layout.width));
  const auto rows = static_cast<std::size_t>(layout.height);
  planes.grey.assign(static_cast<std::size_t>(planes.grey_row_bytes) * rows, 0);
  planes.red.assign(static_cast<std::size_t>(planes.red_row_bytes) * rows, 0);
  const auto shapes = layout_arrays(layout.kind);
  std::vector<unsigned> values(shapes.size());
  for (std::int64_t y = 0; y < layout.height; ++y) {
    for (std::int64_t x = 0; x < layout.width; ++x) {
      for (std::size_t a = 0; a < shapes.size(); ++a) {
        values[a] = value_at(layout.arrays[a], layout.row_bytes[a], shapes[a].bits_a_pixel, {x, y});
      }
      const PlanePixel shown = shown_pixel(shapes, values, layout.ink);
      const auto grey_at = static_cast<std::size_t>(y * planes.grey_row_bytes + grey_byte_of(x));
      const auto red_at = static_cast<std::size_t>(y * planes.red_row_bytes + red_byte_of(x));
      planes.grey[grey_at] =
          static_cast<std::uint8_t>(planes.grey[grey_at] | shown.level << grey_shift_of(x));
      if (shown.red) {
        planes.red[red_at] = static_cast<std::uint8_t>(planes.red[red_at] | 1U << red_shift_of(x));
      }
    }
  }
  return planes;
}

}  // namespace bmp2epd
