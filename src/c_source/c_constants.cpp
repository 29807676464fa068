#include "c_source/c_constants.h"

#include <charconv>

namespace bmp2epd {

namespace {

// Whether the text is a valid integer suffix: u or U and l, L, ll or LL (not lL), either
// first, each at most once.
bool is_integer_suffix(std::string_view suffix) {
  bool unsigned_seen = false;
  bool long_seen = false;
  while (!suffix.empty()) {
    if ((suffix[0] == 'u' || suffix[0] == 'U') && !unsigned_seen) {
      unsigned_seen = true;
      suffix.remove_prefix(1);
    } else if (suffix.substr(0, 2) == "ll" || suffix.substr(0, 2) == "LL") {
      if (long_seen) return false;
      long_seen = true;
      suffix.remove_prefix(2);
    } else if ((suffix[0] == 'l' || suffix[0] == 'L') && !long_seen) {
      long_seen = true;
      suffix.remove_prefix(1);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::uint64_t> c_integer(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  } else if (text.size() > 1 && text[0] == '0') {
    base = 8;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (end == text.data() || error != std::errc()) return std::nullopt;
  if (!is_integer_suffix(text.substr(static_cast<std::size_t>(end - text.data())))) {
    return std::nullopt;
  }
  return value;
}

}  // namespace bmp2epd
