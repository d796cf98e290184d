#pragma once
// UTF-8 helpers shared by every room.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vellox {

// The bytes as UTF-8 text, each maximal ill-formed subsequence replaced by
// U+FFFD (the usual "lossy" conversion).
std::string utf8_lossy(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// Appends the UTF-8 form of a Unicode scalar value (U+FFFD for surrogates
// and values above U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

// Decodes the next scalar value of well-formed UTF-8 at `position`, advancing
// it; returns U+FFFD and advances by one byte on an ill-formed sequence.
char32_t next_code_point(std::string_view text, std::size_t& position);

}  // namespace vellox

namespace vellox {

// The quoted form used in reprs and messages: the text between double
// quotes; `"` and `\` get a backslash, TAB CR LF NUL are written \t \r \n \0,
// other non-printable characters \u{hex}; everything else as it is.
std::string quoted(std::string_view text);

// ["a", "b"]: every item in the quoted form; [] when empty.
std::string list_form(std::span<const std::string> values);

// Not printable: controls, format characters, separators other than the
// space, private-use characters and noncharacters.
bool is_printable_code_point(char32_t c);

}  // namespace vellox
