// C integer constants, as a C compiler reads them: the value of a preprocessing number that
// is one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace bmp2epd {

// The value of a C integer constant: hexadecimal after 0x or 0X, octal after a leading 0,
// decimal otherwise, with an optional suffix of u or U and l, L, ll or LL in either order.
// Nothing for any other text, or a value beyond 64 bits.
std::optional<std::uint64_t> c_integer(std::string_view text);

}  // namespace bmp2epd
