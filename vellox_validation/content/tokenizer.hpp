#pragma once
// A content-stream tokenizer over decoded bytes (ISO 32000-1, 7.2 and 8.9.7).
// Tokens are views into the input: nothing is allocated per token.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vellox_validation/core/pdf_text.hpp"

namespace vellox::content_support {

enum class ContentTokenKind : std::uint8_t {
  Name,             // text: the bytes after '/', number-sign escapes not yet decoded
  Bare,             // a regular token: operator, number, true/false/null
  OpenArray,        // [
  CloseArray,       // ]
  LiteralString,    // text: the bytes between the outer parentheses, escapes not decoded
  HexString,        // text: the bytes between '<' and '>'
  OpenDictionary,   // <<
  CloseDictionary,  // >>
  Brace,            // { or }
  Stray,            // a lone ')' or '>': no token of the language
  End,
};

struct ContentToken {
  ContentTokenKind kind = ContentTokenKind::End;
  std::string_view text;
  // Strings only: the closing delimiter was found before the end.
  bool terminated = true;
};

// PDF white space: NUL, TAB, LF, FF, CR, SPACE.
constexpr bool is_content_whitespace(std::uint8_t c) {
  return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}
constexpr bool is_content_delimiter(std::uint8_t c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
         c == '/' || c == '%';
}

class ContentTokenizer {
 public:
  explicit ContentTokenizer(std::string_view bytes) : bytes_(bytes) {}

  // The next token; End at the end of the input. Comments are skipped.
  ContentToken next();
  // After the `ID` operator of an inline image: skips the image data, which
  // runs from one white-space byte after ID to the next `EI` preceded by
  // white space and followed by white space, a delimiter or the end. Returns
  // the data; without such an EI the data runs to the end.
  std::string_view skip_inline_image_data();
  std::size_t position() const { return position_; }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

// Names: number-sign escapes decoded (#20 -> space); a '#' not followed by
// two hex digits stays as it is.
using vellox::decode_pdf_name;
// Literal strings: the escapes of ISO 32000-1, 7.3.4.2, and end-of-line
// normalisation. Appends to `out`.
void decode_literal_string(std::string_view raw, std::string& out);
// Hex strings: white space ignored, a final odd digit taken as followed by 0;
// other bytes are skipped. Appends to `out`.
void decode_hex_string(std::string_view raw, std::string& out);
// What a hex string's bytes are made of: how many hex digits, and whether
// any byte is neither a hex digit nor white space.
struct HexStringShape {
  std::size_t digits = 0;
  bool has_non_hex_character = false;
};
HexStringShape hex_string_shape(std::string_view raw);

// A Bare token as a number: integers (with overflow reported through
// `overflow`) and reals. Nothing for a token that is not a number.
struct ContentNumber {
  bool is_integer = true;
  bool overflow = false;  // an integer that does not fit 64 bits
  std::int64_t integer = 0;
  double real = 0;
  double value() const { return is_integer ? static_cast<double>(integer) : real; }
};
std::optional<ContentNumber> parse_content_number(std::string_view token);

// Whether the bytes are well-formed for execution: literal and hex strings
// closed, << >> and [ ] paired and never closed more than opened, no stray
// ')' or '>', and no integer too large for 64 bits. Comments are skipped and
// inline-image data is not looked at. An empty stream is balanced.
bool content_syntax_is_balanced(std::string_view bytes);

// A token recorded as its place in the bytes it was read from.
struct ContentTokenSpan {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  ContentTokenKind kind = ContentTokenKind::End;
  bool terminated = true;
};
// The same check, recording into `tokens` (cleared first) every token it
// reads, in the order an executor reads them (inline-image data is skipped
// at the same ID), so that the stream is tokenized once. For bytes shorter
// than 4 GiB; the record is complete only when the answer is true.
bool content_syntax_is_balanced(std::string_view bytes, std::vector<ContentTokenSpan>& tokens);

// Inline-image filters that PDF/A-2 allows (full names and abbreviations).
bool is_pdfa2_inline_filter(std::string_view name);
// Perceptual, Saturation, RelativeColorimetric, AbsoluteColorimetric.
bool is_standard_rendering_intent(std::string_view name);

}  // namespace vellox::content_support
