/*
 * Turns panel kinds into names and back, and reads whole numbers and panel sizes from text. Lookup
 * and lists all go through layout_name and layout_kinds, so they agree on spelling and order. The
 * number parsers check every character before converting, so signs, spaces and leading zeros are
 * refused rather than skipped.
 */
#include "planes/panel.h"

#include <algorithm>
#include <limits>

namespace bmp2epd {

namespace {

// What a kind's arrays are, in a few words.
const char* layout_summary(LayoutKind kind) {
  switch (kind) {
    case LayoutKind::planes: return "bmp2epd's two planes";
    case LayoutKind::bwr: return "a black and a red plane";
    case LayoutKind::bw: return "a black plane";
    case LayoutKind::grey4: return "2 bits a pixel";
  }
  return "";
}

// Unlike std::isdigit, this ignores the locale and is defined for negative char values.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const char* layout_name(LayoutKind kind) {
  switch (kind) {
    case LayoutKind::planes: return "planes";
    case LayoutKind::bwr: return "bwr";
    case LayoutKind::bw: return "bw";
    case LayoutKind::grey4: return "grey4";
  }
  return "";
}

std::optional<LayoutKind> layout_kind_named(std::string_view name) {
  for (const LayoutKind kind : layout_kinds) {
    // The string_view makes this a comparison of characters, not of pointers; case counts.
    if (name == layout_name(kind)) return kind;
  }
  return std::nullopt;
}

std::string layout_choices() {
  std::string text;
  for (std::size_t i = 0; i < layout_kinds.size(); ++i) {
    const LayoutKind kind = layout_kinds[i];
    if (i > 0) text += i + 1 == layout_kinds.size() ? " or " : ", ";
    text += std::string(layout_name(kind)) + " (" + layout_summary(kind) + ")";
  }
  return text;
}

std::vector<std::string> layout_names() {
  std::vector<std::string> names;
  for (const LayoutKind kind : layout_kinds) names.emplace_back(layout_name(kind));
  return names;
}

std::optional<int> decimal_number(const std::string& text, int most) {
  constexpr std::size_t most_digits = 9;
  // Nine digits make at most 999999999, which fits an int, so stoi cannot throw. "0" passes, but
  // "020" does not.
  if (text.empty() || text.size() > most_digits || (text[0] == '0' && text.size() > 1) ||
      !std::all_of(text.begin(), text.end(), is_digit)) {
    return std::nullopt;
  }
  const int value = std::stoi(text);
  if (value > most) return std::nullopt;
  return value;
}

Result<PanelSize, std::string> panel_size_of(const std::string& text) {
  const std::string not_a_size = "is not WIDTHxHEIGHT, such as 296x128";
  // The first x divides the text, so "296x128x2" leaves "128x2" as the height, which fails the
  // digit test.
  const auto x = text.find('x');
  if (x == std::string::npos) return not_a_size;
  const std::string sides[] = {text.substr(0, x), text.substr(x + 1)};
  std::int64_t values[2] = {};
  for (int i = 0; i < 2; ++i) {
    const std::string& side = sides[i];
    if (side.empty() || !std::all_of(side.begin(), side.end(), is_digit) ||
        (side[0] == '0' && side.size() > 1)) {
      return not_a_size;
    }
    // More digits than any side can have are too many, whatever they are.
    if (side.size() > 10 || std::stoll(side) > most_panel_side) {
      return std::string(i == 0 ? "is wider" : "is taller") + " than " +
             std::to_string(most_panel_side) + " pixels, more than any picture has";
    }
    values[i] = std::stoll(side);
  }
  // Zero is checked after both sides are read, so a malformed or too large side is reported first.
  if (values[0] == 0 || values[1] == 0)
    return std::string("has no pixels: a panel is at least 1x1");
  return PanelSize{values[0], values[1]};
}

}  // namespace bmp2epd
