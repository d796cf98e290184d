/*
 * Splits decoded content-stream bytes into tokens that are views into the input, decodes the text
 * of literal and hex strings, and parses numbers. ContentTokenizer::next walks the bytes from a
 * saved position. skip_inline_image_data moves that same position past inline-image data, so a
 * caller must call it right after reading an ID token. The balance check drives one tokenizer over
 * a whole stream, counting arrays and dictionaries and rejecting unclosed strings, stray
 * delimiters and oversized integers. Its second form also records each token it reads as an
 * offset, a length and a kind.
 */
#include "vellox_validation/content/tokenizer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vellox::content_support {

namespace {

// Byte classes: 0 regular, 1 white space, 2 delimiter.
constexpr std::array<std::uint8_t, 256> byte_classes = [] {
  // The delimiter test runs second, so a byte in both sets would count as a delimiter; the two
  // sets in the header do not overlap.
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    auto byte = static_cast<std::uint8_t>(c);
    if (is_content_whitespace(byte)) table[c] = 1;
    if (is_content_delimiter(byte)) table[c] = 2;
  }
  return table;
}();

// A regular byte is neither white space nor a delimiter; names and bare tokens run over regular
// bytes only.
inline bool is_regular(std::uint8_t c) { return byte_classes[c] == 0; }
inline bool is_white(std::uint8_t c) { return byte_classes[c] == 1; }

// Hex digit values; -1 for other bytes.
constexpr std::array<std::int8_t, 256> hex_values = [] {
  std::array<std::int8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = c >= '0' && c <= '9' ? static_cast<std::int8_t>(c - '0')
               : c >= 'a' && c <= 'f' ? static_cast<std::int8_t>(c - 'a' + 10)
               : c >= 'A' && c <= 'F' ? static_cast<std::int8_t>(c - 'A' + 10)
                                      : std::int8_t{-1};
  }
  return table;
}();

// Returns -1 for any byte that is not a hex digit, so a caller can test a pair at once with (high
// | low) < 0.
inline int hex_value(std::uint8_t c) { return hex_values[c]; }

}  // namespace

ContentToken ContentTokenizer::next() {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes_.data());
  const std::size_t size = bytes_.size();
  // Works on a local copy of the position; each return below stores where the next call resumes.
  std::size_t i = position_;
  // Skips white space and comments in turn. A comment stops at its CR or LF, which the next pass
  // skips as white space, so "% a\n% b\nq" reaches q.
  for (;;) {
    while (i < size && is_white(data[i])) ++i;
    if (i < size && data[i] == '%') {
      while (i < size && data[i] != '\n' && data[i] != '\r') ++i;
      continue;
    }
    break;
  }
  // At the end position_ is clamped to size and the default token, End with empty text, is
  // returned; every later call returns End again.
  if (i >= size) {
    position_ = size;
    return {};
  }
  const std::size_t start = i;
  const std::uint8_t c = data[i];
  // Builds a token over bytes [from, to) and sets the resume point; resume differs from to only
  // for closed strings, whose closing delimiter is consumed but left out of the text.
  auto token = [&](ContentTokenKind kind, std::size_t from, std::size_t to, std::size_t resume, bool done = true) {
    position_ = resume;
    return ContentToken{kind, std::string_view(bytes_.data() + from, to - from), done};
  };
  switch (c) {
    // The text excludes the slash and runs to the next white space or delimiter, so a lone '/'
    // gives an empty Name.
    case '/': {
      ++i;
      while (i < size && is_regular(data[i])) ++i;
      return token(ContentTokenKind::Name, start + 1, i, i);
    }
    case '[': return token(ContentTokenKind::OpenArray, start, start + 1, start + 1);
    case ']': return token(ContentTokenKind::CloseArray, start, start + 1, start + 1);
    case '{':
    case '}': return token(ContentTokenKind::Brace, start, start + 1, start + 1);
    case ')': return token(ContentTokenKind::Stray, start, start + 1, start + 1);
    case '>':
      if (i + 1 < size && data[i + 1] == '>') return token(ContentTokenKind::CloseDictionary, start, start + 2, start + 2);
      return token(ContentTokenKind::Stray, start, start + 1, start + 1);
    case '<': {
      if (i + 1 < size && data[i + 1] == '<') return token(ContentTokenKind::OpenDictionary, start, start + 2, start + 2);
      ++i;
      // A single '<' starts a hex string whose text runs to the first '>', with no check of the
      // bytes between. Example: "<48 65>" gives text "48 65" and resumes after the '>'.
      if (const void* close = std::memchr(data + i, '>', size - i)) {
        i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(close) - data);
      } else {
        i = size;
      }
      // Without a '>' the text takes the rest of the input, terminated is false, and the tokenizer
      // stops at the end.
      if (i >= size) return token(ContentTokenKind::HexString, start + 1, size, size, false);
      return token(ContentTokenKind::HexString, start + 1, i, i + 1);
    }
    case '(': {
      // Balanced parentheses nest; a backslash escapes the next byte.
      ++i;
      std::size_t depth = 1;
      while (i < size) {
        std::uint8_t b = data[i];
        if (b == '\\') {
          // Skips the backslash and the byte it escapes, so an escaped parenthesis never changes
          // depth; this can step past size, which the test after the loop catches.
          i += 2;
          continue;
        }
        if (b == '(') {
          ++depth;
        } else if (b == ')') {
          if (--depth == 0) break;
        }
        ++i;
      }
      // Example: "(a(b)c)" gives text "a(b)c" and resumes after the last ')'; "(a(b)" never
      // returns to depth 0, so it takes the rest of the input with terminated false.
      if (i >= size) return token(ContentTokenKind::LiteralString, start + 1, size, size, false);
      return token(ContentTokenKind::LiteralString, start + 1, i, i + 1);
    }
    default: break;
  }
  // Any other byte is regular and starts a bare token; taking it before the loop means every call
  // consumes at least one byte.
  ++i;
  while (i < size && is_regular(data[i])) ++i;
  return token(ContentTokenKind::Bare, start, i, i);
}

std::string_view ContentTokenizer::skip_inline_image_data() {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes_.data());
  const std::size_t size = bytes_.size();
  // One white-space byte separates ID from the data.
  std::size_t start = position_ < size && is_white(data[position_]) ? position_ + 1 : position_;
  // An EI counts only with white space just before it and no regular byte just after it, so the EI
  // in "AEI" or "EIX" is passed over.
  for (std::size_t i = start; i + 1 < size; ++i) {
    if (data[i] != 'E' || data[i + 1] != 'I') continue;
    if (i == 0 || !is_white(data[i - 1])) continue;
    if (i + 2 < size && is_regular(data[i + 2])) continue;
    // The data ends before the white space that precedes EI.
    position_ = i + 2;
    // The EI itself is consumed, so the next token read is the one after it. Example: with the
    // position at " x\nEI Q", start points at x, the EI is three bytes on, and the data is the
    // single byte "x"; an EI right at start gives empty data.
    return bytes_.substr(start, i - 1 >= start ? i - 1 - start : 0);
  }
  // Without a matching EI the data runs to the end, and next then returns End.
  position_ = size;
  return bytes_.substr(std::min(start, size));
}

// Appends the decoded bytes to out without clearing it.
void decode_literal_string(std::string_view raw, std::string& out) {
  const std::size_t size = raw.size();
  for (std::size_t i = 0; i < size; ++i) {
    // Runs without a backslash or a carriage return are copied as they are.
    std::size_t run = i;
    while (run < size && raw[run] != '\\' && raw[run] != '\r') ++run;
    if (run > i) {
      out.append(raw.data() + i, run - i);
      // A run that reaches the end finishes the string; otherwise i now points at the backslash or
      // CR that stopped the run, and the loop's ++i steps past whatever this pass consumes.
      if (run >= size) break;
      i = run;
    }
    char c = raw[i];
    if (c == '\r') {
      // An unescaped end of line of any kind reads as a single LF.
      out.push_back('\n');
      // Example: "a\r\nb" and "a\rb" both decode to "a\nb"; a lone LF was already copied by the
      // run above.
      if (i + 1 < size && raw[i + 1] == '\n') ++i;
      continue;
    }
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    // A backslash as the last byte is dropped.
    if (++i >= size) break;
    c = raw[i];
    switch (c) {
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case '\r':
        // A backslash before an end of line continues the string.
        if (i + 1 < size && raw[i + 1] == '\n') ++i;
        break;
      case '\n': break;
      default:
        // Takes up to three octal digits and keeps only the low 8 bits, so \101 gives 'A' and \777
        // gives 0xFF; a non-octal byte ends the digits early.
        if (c >= '0' && c <= '7') {
          int value = c - '0';
          for (int digits = 1; digits < 3 && i + 1 < size && raw[i + 1] >= '0' && raw[i + 1] <= '7'; ++digits) {
            value = value * 8 + (raw[++i] - '0');
          }
          out.push_back(static_cast<char>(value & 0xFF));
        } else {
          // \( \) \\ and an unknown escape: the byte itself.
          out.push_back(c);
        }
    }
  }
}

// Classifies each byte with one table lookup. Example: "4G 1" gives 2 digits and
// has_non_hex_character true, and white space alone gives 0 digits and false.
HexStringShape hex_string_shape(std::string_view raw) {
  // Byte classes: 1 a hex digit, 2 white space, 0 anything else.
  static constexpr std::array<std::uint8_t, 256> classes = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
      if (hex_values[c] >= 0) table[c] = 1;
      if (is_content_whitespace(static_cast<std::uint8_t>(c))) table[c] = 2;
    }
    return table;
  }();
  std::size_t digits = 0;
  std::size_t others = 0;
  for (char c : raw) {
    const std::uint8_t k = classes[static_cast<std::uint8_t>(c)];
    // k & 1 is 1 only for class 1, so white space (class 2) adds no digit.
    digits += k & 1;
    others += k == 0;
  }
  return {digits, others > 0};
}

void decode_hex_string(std::string_view raw, std::string& out) {
  // At most one byte per two digits, plus a final odd digit.
  const std::size_t base = out.size();
  // The write pointer is taken after this resize, and out is not resized again until the end, so
  // the pointer stays valid.
  out.resize(base + raw.size() / 2 + 1);
  char* write = out.data() + base;
  // Pairs of digits, as almost every hex string is written.
  std::size_t i = 0;
  for (; i + 1 < raw.size(); i += 2) {
    const int high = hex_value(static_cast<std::uint8_t>(raw[i]));
    const int low = hex_value(static_cast<std::uint8_t>(raw[i + 1]));
    // A pair holding white space or another non-hex byte ends the fast path at that pair's start,
    // and the byte-by-byte loop below takes over from there.
    if ((high | low) < 0) break;
    *write++ = static_cast<char>(high << 4 | low);
  }
  raw.remove_prefix(i);
  int high = -1;
  // Skips every byte that is not a hex digit and pairs the remaining digits. Example: "4 8" fails
  // the fast path at once and decodes here to 0x48.
  for (char c : raw) {
    const int value = hex_value(static_cast<std::uint8_t>(c));
    if (value < 0) continue;
    if (high < 0) {
      high = value;
    } else {
      *write++ = static_cast<char>(high << 4 | value);
      high = -1;
    }
  }
  // An odd final digit counts as followed by 0: "ABC" gives 0xAB from the fast path, then 0xC0.
  if (high >= 0) *write++ = static_cast<char>(high << 4);
  out.resize(static_cast<std::size_t>(write - out.data()));
}

// Accepts an optional sign, then digits and at most one dot with at least one digit: "+.5" and
// "5." are numbers, while "+", "1e5" and "1.2.3" give nothing.
std::optional<ContentNumber> parse_content_number(std::string_view token) {
  if (token.empty()) return std::nullopt;
  std::size_t i = 0;
  bool negative = false;
  if (token[0] == '+' || token[0] == '-') {
    negative = token[0] == '-';
    i = 1;
  }
  bool digits = false;
  bool dot = false;
  for (std::size_t j = i; j < token.size(); ++j) {
    char c = token[j];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !dot) {
      dot = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  ContentNumber number;
  if (!dot) {
    // Accumulate as a negative value so that the most negative integer fits.
    std::int64_t value = 0;
    for (std::size_t j = i; j < token.size(); ++j) {
      int digit = token[j] - '0';
      // Tests before computing value * 10 - digit. The negative bound divided by 10 truncates
      // toward zero, that is, it rounds up, so the test is exact and nothing can overflow.
      if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) {
        number.overflow = true;
        number.is_integer = true;
        return number;
      }
      value = value * 10 - digit;
    }
    if (!negative) {
      // The negative range holds one more value: "-9223372036854775808" fits, but the same digits
      // without the sign overflow. On overflow, integer stays 0.
      if (value == std::numeric_limits<std::int64_t>::min()) {
        number.overflow = true;
        return number;
      }
      value = -value;
    }
    number.integer = value;
    return number;
  }
  number.is_integer = false;
  // Most reals in content have a few digits. With at most 15 significant
  // digits the mantissa is exact in a double, and so is a power of ten up to
  // 10^22, so one division gives the correctly rounded value, the same as
  // strtod's.
  {
    std::uint64_t mantissa = 0;
    int digits_seen = 0;
    int fraction_digits = 0;
    bool after_dot = false;
    bool exact = true;
    for (std::size_t j = i; j < token.size(); ++j) {
      const char c = token[j];
      if (c == '.') {
        after_dot = true;
        continue;
      }
      if (mantissa == 0 && c == '0') {
        // Leading zeros add no significant digit.
      } else if (++digits_seen > 15) {
        exact = false;
        break;
      }
      // Zeros after the dot still count as fraction digits. Example: "-0.0125" gives mantissa 125
      // and 4 fraction digits, so 125 / 1e4, negated.
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      if (after_dot) ++fraction_digits;
    }
    // A 16th significant digit, or more than 22 fraction digits, falls back to strtod on the whole
    // token, sign included.
    if (exact && fraction_digits <= 22) {
      static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
      const double value = static_cast<double>(mantissa) / powers[fraction_digits];
      number.real = negative ? -value : value;
      return number;
    }
  }
  // strtod needs a terminated buffer; real tokens are short in practice.
  char buffer[64];
  std::string long_buffer;
  const char* text;
  // A token shorter than 64 bytes fits with its terminator in the stack buffer; a longer one is
  // copied into a string.
  if (token.size() < sizeof buffer) {
    token.copy(buffer, token.size());
    buffer[token.size()] = '\0';
    text = buffer;
  } else {
    long_buffer.assign(token);
    text = long_buffer.c_str();
  }
  number.real = std::strtod(text, nullptr);
  return number;
}

namespace {

// `Record` is called with every token read.
template <class Record>
bool balanced(std::string_view bytes, Record&& record) {
  // Returns at the first failure, so later tokens are never read or recorded; record also receives
  // the End token.
  ContentTokenizer tokenizer(bytes);
  std::size_t arrays = 0;
  std::size_t dictionaries = 0;
  bool in_inline_image = false;
  for (;;) {
    ContentToken token = tokenizer.next();
    record(token);
    switch (token.kind) {
      case ContentTokenKind::End: return arrays == 0 && dictionaries == 0;
      case ContentTokenKind::OpenArray: ++arrays; break;
      case ContentTokenKind::CloseArray:
        if (arrays == 0) return false;
        --arrays;
        break;
      case ContentTokenKind::OpenDictionary: ++dictionaries; break;
      case ContentTokenKind::CloseDictionary:
        if (dictionaries == 0) return false;
        --dictionaries;
        break;
      case ContentTokenKind::LiteralString:
      case ContentTokenKind::HexString:
        if (!token.terminated) return false;
        break;
      case ContentTokenKind::Stray: return false;
      case ContentTokenKind::Bare:
        // BI starts an inline image, and the next ID skips its data; that call also consumes the
        // closing EI, so neither the data nor EI is recorded. An ID outside BI is an ordinary
        // operator.
        if (token.text == "BI") {
          in_inline_image = true;
        } else if (token.text == "ID" && in_inline_image) {
          tokenizer.skip_inline_image_data();
          in_inline_image = false;
        } else if (token.text.size() >= 19) {
          // Only an integer of 19 or more digits can overflow 64 bits.
          if (auto number = parse_content_number(token.text); number && number->overflow) return false;
        }
        break;
      default: break;
    }
  }
}

}  // namespace

bool content_syntax_is_balanced(std::string_view bytes) {
  return balanced(bytes, [](const ContentToken&) {});
}

bool content_syntax_is_balanced(std::string_view bytes, std::vector<ContentTokenSpan>& tokens) {
  tokens.clear();
  return balanced(bytes, [&](const ContentToken& token) {
    // End's text is a default view that does not point into bytes, so End is left out.
    if (token.kind == ContentTokenKind::End) return;
    // Offsets are pointer differences from the start of bytes, narrowed to 32 bits.
    tokens.push_back(ContentTokenSpan{static_cast<std::uint32_t>(token.text.data() - bytes.data()),
                                      static_cast<std::uint32_t>(token.text.size()), token.kind, token.terminated});
  });
}

bool is_pdfa2_inline_filter(std::string_view name) {
  return name == "ASCIIHexDecode" || name == "ASCII85Decode" || name == "FlateDecode" || name == "RunLengthDecode" ||
         name == "CCITTFaxDecode" || name == "DCTDecode" || name == "AHx" || name == "A85" || name == "Fl" ||
         name == "RL" || name == "CCF" || name == "DCT";
}

bool is_standard_rendering_intent(std::string_view name) {
  return name == "Perceptual" || name == "Saturation" || name == "RelativeColorimetric" ||
         name == "AbsoluteColorimetric";
}

}  // namespace vellox::content_support
