// The tokens of a C source file as a C compiler's first phases see them: names, numbers and
// punctuation (digraphs among it). Between tokens stand comments, blanks (space, tab, form
// feed, vertical tab) and line splices (a "\" that ends a line); a UTF-8 byte-order mark may
// stand before the first. Line ends (LF or CR LF) are kept as tokens, since the file's grammar
// puts each array row on a line of its own.
//
// Every byte is looked at as it arrives. Reading stops at the first one that cannot belong to
// such a file: a CR alone, or a line longer than its place can need.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "c_source/text_input.h"

namespace bmp2epd {

struct Token {
  enum class Kind {
    end,         // the end of the text, or of what could be read of it
    line_end,    // LF or CR LF, also inside a block comment
    name,        // a C identifier
    number,      // a C preprocessing number: 0x3F, 63u, 1e5 and the like
    punctuator,  // one of # ( ) [ ] { } , ; =
    string,      // a string literal on one line, its quotes and escapes as they stand
    other,       // any other byte, which no part of the file's grammar takes
  };
  Kind kind = Kind::end;
  std::string_view text;       // the token's bytes; valid until the next call to the lexer
  std::int64_t line = 1;       // where it is, counted from 1
  bool follows_blank = false;  // whether a blank or a comment comes right before it

  // The punctuator, also where it is spelled as a digraph ("<:" for "[", "%:" for "#").
  bool is(char punctuator) const;
  bool is_name(std::string_view name) const { return kind == Kind::name && text == name; }
};

class CLexer {
 public:
  // Why the text stopped before its end.
  enum class Stop { none, cr_alone, line_too_long, token_too_long, unclosed_comment, read_failed };

  explicit CLexer(TextInput& input) : input_(input) {}

  // The next token, without taking it.
  const Token& peek();
  // Takes the token that peek() shows.
  Token next();

  // The longest line, without its line end, that may be read from here on.
  void set_line_limit(std::size_t bytes) { line_limit_ = bytes; }
  std::size_t line_limit() const { return line_limit_; }

  // Where the text has stopped early, once peek() has shown the end.
  Stop stop() const { return stop_; }
  // The line that the lexer is on, and the text's last line once it has ended.
  std::int64_t line() const;

  // Takes "0xHH," (two hexadecimal digits and a comma, as bmp2epd writes the bytes of a row)
  // as often as it follows, at most max_bytes times, appending each byte: the quick way through
  // the rows, which leaves anything else to peek() and next(). Only where no token is peeked.
  std::size_t take_hex_bytes(std::size_t max_bytes, std::vector<std::uint8_t>& bytes);

  // Marks the peeked token's start: text_from_mark() then gives the text from there, up to the
  // first of the stop bytes, a line end or the text's end, but no more than most bytes of it
  // (at most TextInput::lookahead), for a fault's message; the lexer is not used after it.
  void mark_token();
  std::string_view text_from_mark(std::string_view stops, std::size_t most);

 private:
  // Skips blanks and comments; false where the text stops early for a reason of its own.
  bool skip_blanks(bool& skipped);
  bool skip_block_comment();
  bool take_line_end(std::string_view text);
  Token scan();
  Token scan_string(bool follows_blank);
  // Counts bytes on the current line; false once it is longer than the limit.
  bool count(std::size_t bytes);
  Token ended();

  TextInput& input_;
  Token peeked_;
  bool has_peeked_ = false;
  bool in_block_comment_ = false;
  bool at_start_ = true;  // where a UTF-8 byte-order mark may stand
  std::int64_t line_ = 1;
  std::size_t line_length_ = 0;
  bool line_has_bytes_ = false;  // whether the current line has a byte before its end
  bool ended_ = false;
  std::size_t line_limit_ = 0;
  Stop stop_ = Stop::none;
};

}  // namespace bmp2epd
