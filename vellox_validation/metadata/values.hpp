#pragma once
// XMP value forms shared by the metadata checks.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vellox::metadata {

// The XMP Integer form: an optional sign and one or more decimal digits of
// any script (Unicode category Nd), fitting a signed 32-bit integer.
std::optional<std::int32_t> xmp_integer_value(std::string_view text);

// The value of a decimal digit of any script (0..9), or nothing.
std::optional<int> unicode_decimal_digit(char32_t c);

}  // namespace vellox::metadata
