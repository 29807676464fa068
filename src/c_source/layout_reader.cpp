// The grammar of bmp2epd-layout's one-file output, on the tokens that c_lexer.h gives: the first
// comment names the layout, the preprocessor lines are passed over but for the size macros, and
// each array is read whole.
#include "c_source/layout_reader.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>

#include "c_source/c_constants.h"
#include "c_source/c_lexer.h"
#include "c_source/text_input.h"
#include "planes/plane_layout.h"

namespace bmp2epd {

namespace {

using Kind = Token::Kind;

// What the first line says after the name: "<name>: W x H pixels in the <kind> layout (".
constexpr std::string_view kind_marker = " layout (";
// Only looks_like_a_layout_file() asks for this text; read_comment() accepts a first line without
// it.
constexpr std::string_view writer_marker = " by bmp2epd-layout.";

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

// Without a line feed, find() gives npos and min() turns that into the whole text. A CR before the
// line feed stays in the result.
std::string_view first_line(std::string_view text) {
  return text.substr(0, std::min(text.find('\n'), text.size()));
}

// Collects the file's macros and arrays by name, without knowing which of them the layout needs;
// read_layout_source() picks those out afterwards. The lexer skips comments, so the first line's
// contents never reach this class.
class LayoutGrammar {
 public:
  explicit LayoutGrammar(std::string_view text) : input_(text), lexer_(input_) {
    // The lexer's limit starts at 0, which would stop it at the first counted byte. No line can be
    // longer than the text, so this value lifts the limit.
    lexer_.set_line_limit(text.size() + 1);
  }

  // Goes by the first token of each line or declaration and returns the first fault. The maps may
  // then hold what was read before it.
  std::optional<SourceFault> read(std::map<std::string, std::int64_t>& macros,
                                  std::map<std::string, std::vector<std::uint8_t>>& arrays) {
    while (true) {
      const Token token = lexer_.peek();
      if (token.kind == Kind::end) return std::nullopt;
      if (token.kind == Kind::line_end) {
        lexer_.next();
      } else if (token.is('#')) {
        if (auto f = read_directive(macros)) return f;
      } else if (token.is_name("const")) {
        if (auto f = read_array(arrays)) return f;
      } else {
        return fault(token.line, {"unexpected text: ", std::string(token.text)});
      }
    }
  }

 private:
  // Leaves the line end for read() to take. The lexer joins lines that end in "\", so a directive
  // continued that way is passed over whole.
  void skip_line() {
    while (lexer_.peek().kind != Kind::line_end && lexer_.peek().kind != Kind::end) lexer_.next();
  }

  // "#define NAME value", where the value may stand in parentheses; other lines are passed over.
  std::optional<SourceFault> read_directive(std::map<std::string, std::int64_t>& macros) {
    lexer_.next();
    if (!lexer_.peek().is_name("define")) {
      skip_line();
      return std::nullopt;
    }
    lexer_.next();
    const Token name = lexer_.next();
    if (name.kind != Kind::name) return fault(name.line, {"a #define without a name"});
    // Copied because a token's text is valid only until the next call to the lexer, and the name
    // is needed after the value has been peeked.
    const std::string macro(name.text);
    while (lexer_.peek().is('(')) lexer_.next();
    const Token value = lexer_.peek();
    if (value.kind == Kind::number) {
      const auto number = c_integer(value.text);
      // Values that are not integers or are above 2147483647 are not recorded, and that is no
      // fault here: an include guard has no value at all. A needed macro that is lost this way is
      // reported later as missing. The bound also keeps later products of two macros within 64
      // bits.
      if (number &&
          *number <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        // Only recorded macros count as defined, so a repeated name without a usable number
        // passes.
        if (macros.count(macro) != 0) return fault(name.line, {macro, " is defined twice"});
        macros[macro] = static_cast<std::int64_t>(*number);
      }
    }
    skip_line();
    return std::nullopt;
  }

  // "const unsigned char NAME[] PROGMEM = {" then bytes, commas and line ends up to "};".
  std::optional<SourceFault> read_array(std::map<std::string, std::vector<std::uint8_t>>& arrays) {
    // Kept for faults in the head and for a repeated name, so that they point to where the array
    // starts.
    const std::int64_t line = lexer_.peek().line;
    for (const std::string_view word : {"const", "unsigned", "char"}) {
      if (!lexer_.peek().is_name(word)) return fault(line, {"expected \"const unsigned char\""});
      lexer_.next();
    }
    const Token name = lexer_.next();
    if (name.kind != Kind::name) return fault(line, {"expected the name of an array"});
    const std::string array(name.text);
    // Each next() takes a token and || stops at the first one that does not fit, so the order of
    // these tests is the grammar. Line ends are not passed over in the head: "{" must follow "="
    // on the same line.
    if (!lexer_.next().is('[') || !lexer_.next().is(']')) {
      return fault(line, {"expected \"[]\" after ", array});
    }
    if (!lexer_.next().is_name("PROGMEM") || !lexer_.next().is('=') || !lexer_.next().is('{')) {
      return fault(line, {"expected \"PROGMEM = {\" after ", array, "[]"});
    }
    std::vector<std::uint8_t> bytes;
    while (true) {
      const Token token = lexer_.next();
      // Commas and line ends only separate, so rows may be of any length and a comma may stand
      // before the "}".
      if (token.kind == Kind::line_end || token.is(',')) continue;
      if (token.is('}')) break;
      // The end of the text is not a number either, so an array that is never closed ends the loop
      // with a fault here. 0xFF is taken and 0x100 refused.
      const auto value = token.kind == Kind::number ? c_integer(token.text) : std::nullopt;
      if (!value || *value > 255) {
        return fault(token.line,
                     {"\"", std::string(token.text), "\" in ", array, " is not a byte"});
      }
      bytes.push_back(static_cast<std::uint8_t>(*value));
    }
    if (!lexer_.next().is(';')) return fault(lexer_.line(), {array, " does not end with \"};\""});
    // An array enters the map only once it has been read up to its "};", and a second one of the
    // same name does not replace the first.
    if (arrays.count(array) != 0) return fault(line, {array, " is defined twice"});
    arrays[array] = std::move(bytes);
    return std::nullopt;
  }

  // lexer_ keeps a reference to input_, so input_ must be declared first, to be built before it
  // and destroyed after it.
  TextInput input_;
  CLexer lexer_;
};

// The layout's name, kind and ink from the first line, as bmp2epd-layout writes it.
std::optional<SourceFault> read_comment(std::string_view line, std::string& name,
                                        LayoutSource& layout) {
  const auto colon = line.find(':');
  const auto kind_end = line.find(kind_marker);
  // The width and height in this line are not read; the size comes from the macros.
  if (line.substr(0, 3) != "// " || colon == std::string_view::npos ||
      kind_end == std::string_view::npos) {
    return fault(1, {"the first line does not name the layout as bmp2epd-layout writes it"});
  }
  // In "// cat: 8 x 2 pixels" the colon is at 6, so the name is the 3 characters from 3 on, "cat".
  name = std::string(line.substr(3, colon - 3));
  // The search starts one character before the marker, as the marker itself begins with a blank;
  // the kind is the single word between the two blanks.
  const auto kind_start = line.rfind(' ', kind_end - 1);
  const auto kind_name = line.substr(kind_start + 1, kind_end - kind_start - 1);
  const auto kind = layout_kind_named(kind_name);
  if (!kind) return fault(1, {"no layout named ", kind_name});
  layout.kind = *kind;
  // Kinds without an ink bit keep the ink that LayoutSource starts with. The comma is part of the
  // comparison so that "ink 10" is not read as 1.
  if (has_ink_bit(layout.kind)) {
    const auto details = line.substr(kind_end + kind_marker.size());
    if (details.substr(0, 6) == "ink 0,") {
      layout.ink = 0;
    } else if (details.substr(0, 6) == "ink 1,") {
      layout.ink = 1;
    } else {
      return fault(1, {"the first line does not say the layout's ink"});
    }
  }
  return std::nullopt;
}

// A pixel's place in the picture.
struct At {
  std::int64_t x;
  std::int64_t y;
};

// The value of the pixel at a place of an array of rows, bits a pixel, the leftmost highest.
unsigned value_at(const std::vector<std::uint8_t>& array, std::int64_t row_bytes, int bits, At at) {
  // bits must divide 8, and the place must lie inside the array, as nothing is checked here. With
  // 2 bits a pixel, x = 5 is in byte 1 of its row at shift (3 - 1) * 2 = 4, so a byte of 0x20
  // gives 2.
  const std::int64_t pixels_a_byte = 8 / bits;
  const auto byte = array[static_cast<std::size_t>(at.y * row_bytes + at.x / pixels_a_byte)];
  const auto shift = static_cast<unsigned>((pixels_a_byte - 1 - at.x % pixels_a_byte) * bits);
  return byte >> shift & ((1U << bits) - 1);
}

}  // namespace

// A quick look at the first line only: a text that passes can still fail in read_layout_source().
bool looks_like_a_layout_file(std::string_view text) {
  const std::string_view line = first_line(text);
  return line.substr(0, 3) == "// " && line.find(kind_marker) != std::string_view::npos &&
         line.find(writer_marker) != std::string_view::npos;
}

// The first line is read before the rest because its name gives the prefix of the macros and
// arrays to look for, and its kind says which arrays there must be. Macros and arrays that the
// layout does not ask for are ignored.
Result<LayoutSource, SourceFault> read_layout_source(std::string_view text) {
  LayoutSource layout;
  std::string name;
  if (auto f = read_comment(first_line(text), name, layout)) return *f;
  std::map<std::string, std::int64_t> macros;
  std::map<std::string, std::vector<std::uint8_t>> arrays;
  LayoutGrammar grammar(text);
  if (auto f = grammar.read(macros, arrays)) return *f;

  const std::string prefix = upper(name) + "_";
  // A macro that is missing and one that is 0 both give nothing, so the sizes used below are at
  // least 1.
  const auto macro = [&](const std::string& suffix) -> std::optional<std::int64_t> {
    const auto found = macros.find(prefix + suffix);
    if (found == macros.end() || found->second < 1) return std::nullopt;
    return found->second;
  };
  const auto width = macro("WIDTH_PIXELS");
  const auto height = macro("HEIGHT_PIXELS");
  if (!width || !height) {
    return fault(1, {"no #define ", prefix, "WIDTH_PIXELS and ", prefix, "HEIGHT_PIXELS"});
  }
  layout.width = *width;
  layout.height = *height;
  if (!planes_fit_c_arrays(layout.width, layout.height)) {
    return fault(1, {"a picture of this size has no planes of C arrays"});
  }
  for (const LayoutArrayShape& shape : layout_arrays(layout.kind)) {
    const std::string array = name + "_" + std::string(shape.suffix);
    const std::string bytes_macro(shape.row_bytes_macro);
    const auto row_bytes = macro(bytes_macro);
    if (!row_bytes) return fault(1, {"no #define ", prefix, bytes_macro});
    // Rounds up to whole bytes: 122 pixels at 2 bits need (244 + 7) / 8 = 31. Wider rows are
    // allowed, and their extra bytes are never looked at.
    if (*row_bytes < (layout.width * shape.bits_a_pixel + 7) / 8) {
      return fault(
          1, {prefix, bytes_macro, " is too small for ", std::to_string(layout.width), " pixels"});
    }
    const auto found = arrays.find(array);
    if (found == arrays.end()) return fault(1, {"no array ", array});
    // With the row check above, this equality keeps every index that value_at() computes inside
    // the array.
    if (static_cast<std::int64_t>(found->second.size()) != *row_bytes * layout.height) {
      return fault(1, {array, " has ", std::to_string(found->second.size()),
                       " bytes, but the macros give ", std::to_string(*row_bytes * layout.height)});
    }
    // row_bytes and arrays grow together in the order of layout_arrays(), and
    // planes_as_the_panel_shows() finds them by that position.
    layout.row_bytes.push_back(*row_bytes);
    layout.arrays.push_back(std::move(found->second));
  }
  return layout;
}

// Turns any kind into one form: a grey plane of 2 bits a pixel, 0 white to 3 black, and a red
// plane of 1 bit. It relies on the checks of read_layout_source() and makes none itself.
SourcePlanes planes_as_the_panel_shows(const LayoutSource& layout) {
  SourcePlanes planes;
  planes.width = static_cast<std::int32_t>(layout.width);
  planes.height = static_cast<std::int32_t>(layout.height);
  planes.grey_row_bytes = static_cast<std::int32_t>(grey_row_bytes(layout.width));
  planes.red_row_bytes = static_cast<std::int32_t>(red_row_bytes(layout.width));
  const auto rows = static_cast<std::size_t>(layout.height);
  // The planes must start at zero because the loop below only sets bits with OR.
  planes.grey.assign(static_cast<std::size_t>(planes.grey_row_bytes) * rows, 0);
  planes.red.assign(static_cast<std::size_t>(planes.red_row_bytes) * rows, 0);
  const auto& arrays = layout.arrays;
  const auto ink = static_cast<unsigned>(layout.ink);
  for (std::int64_t y = 0; y < layout.height; ++y) {
    for (std::int64_t x = 0; x < layout.width; ++x) {
      unsigned level = 0;  // white
      bool red = false;
      if (layout.kind == LayoutKind::planes) {
        // Goes pixel by pixel even though the values stay the same, since the source's rows may be
        // wider than the ones written here.
        level = value_at(arrays[0], layout.row_bytes[0], 2, {x, y});
        red = value_at(arrays[1], layout.row_bytes[1], 1, {x, y}) != 0;
      } else if (layout.kind == LayoutKind::grey4) {
        level = 3 - value_at(arrays[0], layout.row_bytes[0], 2, {x, y});  // 3 white to 0 black
      } else {
        // The test of the kind comes first so that arrays[1] is read only for bwr. The ink is the
        // bit value that marks a coloured pixel: with ink 0, a 0 bit is red here and black in the
        // first array.
        red = layout.kind == LayoutKind::bwr &&
              value_at(arrays[1], layout.row_bytes[1], 1, {x, y}) == ink;
        // Red wins where both arrays mark a pixel: its level stays 0, so no pixel is both black
        // and red.
        level = !red && value_at(arrays[0], layout.row_bytes[0], 1, {x, y}) == ink ? 3 : 0;
      }
      const auto grey_at = static_cast<std::size_t>(y * planes.grey_row_bytes + grey_byte_of(x));
      const auto red_at = static_cast<std::size_t>(y * planes.red_row_bytes + red_byte_of(x));
      // Puts the level's two bits at the pixel's own place in the byte, leaving the other pixels'
      // bits unchanged. The cast is needed because the OR is done in a wider type.
      planes.grey[grey_at] =
          static_cast<std::uint8_t>(planes.grey[grey_at] | level << grey_shift_of(x));
      if (red)
        planes.red[red_at] = static_cast<std::uint8_t>(planes.red[red_at] | 1U << red_shift_of(x));
    }
  }
  return planes;
}

}  // namespace bmp2epd
