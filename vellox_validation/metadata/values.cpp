#include "vellox_validation/metadata/values.hpp"

#include <algorithm>
#include <array>

#include "vellox_validation/core/text.hpp"

namespace vellox::metadata {
namespace {

// First code point (the zero) of every run of Unicode decimal digits
// (general category Nd), Unicode 15. Each run holds ten digits, except the
// mathematical digits at U+1D7CE, which hold five runs back to back (their
// value is still the distance from the zero modulo 10).
constexpr std::array<char32_t, 64> digit_zeros = {
    0x0030,  0x0660,  0x06F0,  0x07C0,  0x0966,  0x09E6,  0x0A66,  0x0AE6,  0x0B66,  0x0BE6,  0x0C66,
    0x0CE6,  0x0D66,  0x0DE6,  0x0E50,  0x0ED0,  0x0F20,  0x1040,  0x1090,  0x17E0,  0x1810,  0x1946,
    0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,
    0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0,
    0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0, 0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x11F50,
    0x16A60, 0x16AC0, 0x16B50, 0x1D7CE, 0x1E140, 0x1E2F0, 0x1E4F0, 0x1E950, 0x1FBF0,
};

}  // namespace

std::optional<int> unicode_decimal_digit(char32_t c) {
  auto it = std::upper_bound(digit_zeros.begin(), digit_zeros.end(), c);
  if (it == digit_zeros.begin()) return std::nullopt;
  char32_t zero = *(it - 1);
  char32_t run_length = zero == 0x1D7CE ? 50 : 10;
  if (c - zero >= run_length) return std::nullopt;
  return static_cast<int>((c - zero) % 10);
}

std::optional<std::int32_t> xmp_integer_value(std::string_view text) {
  std::size_t position = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    position = 1;
  }
  if (position >= text.size()) return std::nullopt;
  std::int64_t value = 0;
  while (position < text.size()) {
    auto digit = unicode_decimal_digit(next_code_point(text, position));
    if (!digit) return std::nullopt;
    value = value * 10 + *digit;
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 2147483647LL || value < -2147483648LL) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace vellox::metadata
