// The scan parser: ISO 32000-1 7.3 objects read from raw bytes. Containers
// are parsed with an explicit stack, so nesting is bounded only by
// `maximum_depth` and never by the call stack.

#include <charconv>
#include <cmath>
#include <limits>

#include "vellox_validation/syntax/lexer.hpp"

namespace vellox::syntax {

using namespace detail;

// Searching from the back makes a repeated key yield its last occurrence, which is the entry that
// `effective_entries` keeps. Returns null for a value that is not a dictionary or when the key is
// absent.
const RawValue* RawValue::dictionary_value(std::string_view key) const {
  if (kind != Kind::Dictionary) return nullptr;
  for (auto it = dictionary.rbegin(); it != dictionary.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

namespace {

bool has_children(const RawValue& value) { return !value.array.empty() || !value.dictionary.empty(); }

// True when any direct child has children of its own. Copying and destruction use it to see
// whether a value nests deeper than one level.
bool has_grandchildren(const RawValue& value) {
  for (const RawValue& child : value.array) {
    if (has_children(child)) return true;
  }
  for (const auto& pair : value.dictionary) {
    if (has_children(pair.second)) return true;
  }
  return false;
}

// Everything but the children.
void copy_scalar_parts(const RawValue& from, RawValue& to) {
  // The children of `to` are left as they are; the copy constructor fills them level by level.
  to.kind = from.kind;
  to.integer = from.integer;
  to.real = from.real;
  to.name = from.name;
  to.string = from.string;
}

}  // namespace

// Copies iteratively: each work item pairs a source node with its copy, whose scalars are already
// set and whose children are still to be filled. Only children that have children of their own are
// queued, because leaf children are complete after copy_scalar_parts.
RawValue::RawValue(const RawValue& other) {
  copy_scalar_parts(other, *this);
  std::vector<std::pair<const RawValue*, RawValue*>> work{{&other, this}};
  while (!work.empty()) {
    auto [from, to] = work.back();
    work.pop_back();
    // Reserved up front, so the addresses queued below stay valid.
    to->array.reserve(from->array.size());
    to->dictionary.reserve(from->dictionary.size());
    for (const RawValue& child : from->array) {
      copy_scalar_parts(child, to->array.emplace_back());
      if (has_children(child)) work.emplace_back(&child, &to->array.back());
    }
    for (const auto& [key, child] : from->dictionary) {
      auto& pair = to->dictionary.emplace_back(key, RawValue{});
      copy_scalar_parts(child, pair.second);
      if (has_children(child)) work.emplace_back(&child, &pair.second);
    }
  }
}

// Built from a full copy and then moved in, so `*this` is replaced only after the whole copy has
// succeeded.
RawValue& RawValue::operator=(const RawValue& other) {
  if (this != &other) {
    RawValue copy(other);
    *this = std::move(copy);
  }
  return *this;
}

RawValue::~RawValue() {
  // A value with at most one level of children is destroyed the ordinary way, which recurses only
  // one level.
  if (!has_grandchildren(*this)) return;
  // Detach deeper levels before their parents go, so that each destructor
  // that runs sees at most one level of children below it.
  std::vector<RawValue> pending;
  // Moves out every child that itself has grandchildren, then clears all children. Each child
  // destroyed by the clear therefore has at most one level below it.
  auto detach = [&pending](RawValue& value) {
    for (RawValue& child : value.array) {
      if (has_grandchildren(child)) pending.push_back(std::move(child));
    }
    for (auto& pair : value.dictionary) {
      if (has_grandchildren(pair.second)) pending.push_back(std::move(pair.second));
    }
    value.array.clear();
    value.dictionary.clear();
  };
  detach(*this);
  // Each popped value is detached before it goes out of scope, so its destructor finds no
  // children. A chain 1000 levels deep is peeled one level per iteration with a flat call stack.
  while (!pending.empty()) {
    RawValue value = std::move(pending.back());
    pending.pop_back();
    detach(value);
  }
}

// The value is held as a 128-bit integer; negative values and values above the size_t maximum give
// nothing.
std::optional<std::size_t> integer(const RawValue& value) {
  if (value.kind != RawValue::Kind::Integer || value.integer < 0) return std::nullopt;
  if (value.integer > static_cast<__int128>(std::numeric_limits<std::size_t>::max())) return std::nullopt;
  return static_cast<std::size_t>(value.integer);
}

// Concatenates the bytes of every string element of /ID and skips elements of other kinds. An /ID
// array without strings yields an empty string rather than nothing.
std::optional<std::string> trailer_id(const RawValue& value) {
  const RawValue* id = value.dictionary_value("ID");
  if (!id || id->kind != RawValue::Kind::Array) return std::nullopt;
  std::string bytes;
  for (const RawValue& element : id->array) {
    if (element.kind == RawValue::Kind::String) bytes += element.string.bytes;
  }
  return bytes;
}

void RawParser::skip_space_and_comments() { position_ = detail::skip_space_and_comments(bytes_, position_); }

// The keyword must end at a PDF boundary, so "nullx" is not null; on failure the position does not
// move.
bool RawParser::consume_keyword(std::string_view keyword) {
  if (!bytes_equal_at(bytes_, position_, keyword) || !is_pdf_boundary(bytes_, position_ + keyword.size())) {
    return false;
  }
  position_ += keyword.size();
  return true;
}

namespace {

// Makes a (possibly moved-from) value a fresh one of `kind` without
// building a temporary.
void reset(RawValue& value, RawValue::Kind kind) {
  // `contains_only_hex` starts true; the hex parser clears it when it meets a non-hex byte.
  value.kind = kind;
  value.integer = 0;
  value.real = 0.0;
  value.name.clear();
  value.string.bytes.clear();
  value.string.decoded_length = 0;
  value.string.is_hex = false;
  value.string.hex_count = 0;
  value.string.contains_only_hex = true;
  if (!value.array.empty()) value.array.clear();
  if (!value.dictionary.empty()) value.dictionary.clear();
}

// A run of non-boundary bytes (at least one byte, so that a stray delimiter
// such as ')' cannot stall the caller).
void other_token(Bytes bytes, std::size_t& position, RawValue& out) {
  // The first byte is always consumed, even when it is a delimiter.
  ++position;
  while (position < bytes.size() && !is_boundary_byte(bytes[position])) ++position;
  reset(out, RawValue::Kind::Other);
}

void parse_name_bytes(Bytes bytes, std::size_t& position, std::string& name) {
  ++position;  // '/'
  name.clear();
  while (position < bytes.size() && !is_boundary_byte(bytes[position])) {
    std::uint8_t b = bytes[position];
    // A '#' is decoded only when two hex digits follow within the input, so "/A#20B" reads as "A
    // B". A '#' without two hex digits, as in "/A#4" at the end of the input, stays literal.
    if (b == '#' && position + 2 < bytes.size() && is_hex(bytes[position + 1]) && is_hex(bytes[position + 2])) {
      name.push_back(static_cast<char>(hex_value(bytes[position + 1]) << 4 | hex_value(bytes[position + 2])));
      position += 3;
    } else {
      name.push_back(static_cast<char>(b));
      ++position;
    }
  }
}

void parse_name(Bytes bytes, std::size_t& position, RawValue& out) {
  reset(out, RawValue::Kind::Name);
  parse_name_bytes(bytes, position, out.name);
}

bool parse_hex_string(Bytes bytes, std::size_t& position, RawValue& out) {
  ++position;  // '<'
  const std::uint8_t* start = bytes.data() + position;
  // The string ends at the first '>'. Without one, the position moves to the end of the input and
  // the parse fails.
  const void* close = std::memchr(start, '>', bytes.size() - position);
  if (!close) {
    position = bytes.size();
    return false;
  }
  const std::uint8_t* end = static_cast<const std::uint8_t*>(close);
  RawValue::String s;
  s.is_hex = true;
  s.bytes.reserve(static_cast<std::size_t>(end - start) / 2 + 1);
  int high = -1;
  for (const std::uint8_t* p = start; p != end; ++p) {
    if (is_white(*p)) continue;
    ++s.hex_count;
    if (!is_hex(*p)) s.contains_only_hex = false;
    // A non-hex byte reads as the nibble 0.
    std::uint8_t nibble = hex_value(*p);
    if (high < 0) {
      high = nibble;
    } else {
      s.bytes.push_back(static_cast<char>(high << 4 | nibble));
      high = -1;
    }
  }
  // An odd final digit is padded with 0: "<ABC>" decodes to the bytes AB and C0, with a
  // decoded_length of 2.
  if (high >= 0) s.bytes.push_back(static_cast<char>(high << 4));
  s.decoded_length = s.bytes.size();
  position = static_cast<std::size_t>(end - bytes.data()) + 1;
  reset(out, RawValue::Kind::String);
  out.string = std::move(s);
  return true;
}

// `nesting` counts unescaped parentheses. The parse fails when nesting exceeds `maximum_depth`,
// which makes any string fail when that limit is 0, or when the input ends before the closing
// parenthesis.
bool parse_literal_string(Bytes bytes, std::size_t& position, std::size_t maximum_depth, RawValue& out) {
  const std::size_t size = bytes.size();
  ++position;  // '('
  std::size_t nesting = 1;
  if (nesting > maximum_depth) return false;
  std::string s;
  while (position < size) {
    std::uint8_t b = bytes[position];
    switch (b) {
      case '(':
        if (++nesting > maximum_depth) return false;
        s.push_back('(');
        ++position;
        break;
      case ')':
        ++position;
        // Only the parenthesis that balances the opening one ends the string; inner balanced pairs
        // are kept as bytes.
        if (--nesting == 0) {
          reset(out, RawValue::Kind::String);
          out.string.decoded_length = s.size();
          out.string.bytes = std::move(s);
          return true;
        }
        s.push_back(')');
        break;
      case '\r':
      case '\n':
        // ISO 32000-1 7.3.4.2: an unescaped EOL marker reads as one LF.
        position += eol_length_at(bytes, position);
        s.push_back('\n');
        break;
      case '\\': {
        ++position;
        if (position >= size) return false;
        std::uint8_t e = bytes[position];
        switch (e) {
          case 'n': s.push_back('\n'); ++position; break;
          case 'r': s.push_back('\r'); ++position; break;
          case 't': s.push_back('\t'); ++position; break;
          case 'b': s.push_back('\b'); ++position; break;
          case 'f': s.push_back('\f'); ++position; break;
          case '\r':
          // A backslash before an EOL marker continues the line, and nothing is appended.
          case '\n': position += eol_length_at(bytes, position); break;
          default:
            if (e >= '0' && e <= '7') {
              unsigned value = 0;
              // Reads up to three octal digits, and `& 0xFF` drops the high bit of values above
              // 255: "\777" is 511 and yields 0xFF.
              for (int i = 0; i < 3 && position < size && bytes[position] >= '0' && bytes[position] <= '7'; ++i) {
                value = value * 8 + (bytes[position] - '0');
                ++position;
              }
              s.push_back(static_cast<char>(value & 0xFF));
            } else {
              s.push_back(static_cast<char>(e));
              ++position;
            }
        }
        break;
      }
      default: {
        // Copy the run of ordinary bytes in one go.
        std::size_t run = position + 1;
        while (run < size) {
          std::uint8_t c = bytes[run];
          if (c == '(' || c == ')' || c == '\\' || c == '\r' || c == '\n') break;
          ++run;
        }
        s.append(reinterpret_cast<const char*>(bytes.data() + position), run - position);
        position = run;
      }
    }
  }
  return false;
}

// A token of ISO 32000-1 7.3.3 read as a signed 128-bit integer; nothing
// when it does not fit.
std::optional<__int128> to_int128(std::string_view token) {
  // The token holds digits after an optional sign, as the number lexer produces it.
  bool negative = false;
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  // Eighteen digits stay below 10^18, well inside the range of std::int64_t.
  if (token.size() <= 18) {
    // Fits in 64 bits whatever the digits.
    std::int64_t v = 0;
    for (char c : token) v = v * 10 + (c - '0');
    return negative ? -static_cast<__int128>(v) : static_cast<__int128>(v);
  }
  using U = unsigned __int128;
  // Negative values may reach 2^127, so the minimum of __int128 can be represented. The check runs
  // before each multiply: once magnitude exceeds (limit - digit) / 10, the next step would
  // overflow.
  const U limit = negative ? (U(1) << 127) : (U(1) << 127) - 1;
  U magnitude = 0;
  for (char c : token) {
    U digit = static_cast<U>(c - '0');
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  // A magnitude of 2^127 cannot be negated as a signed __int128, so the minimum is returned
  // directly.
  if (negative) return magnitude == (U(1) << 127) ? std::numeric_limits<__int128>::min() : -static_cast<__int128>(magnitude);
  return static_cast<__int128>(magnitude);
}

double to_real(std::string_view token) {
  bool negative = !token.empty() && token.front() == '-';
  // A leading '+' is dropped before std::from_chars reads the token, while a '-' stays in place.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value, std::chars_format::fixed);
  // For example, a 400-digit integer part becomes infinity, and "0.000…01" with 400 zeros becomes
  // denorm_min. The latter stays nonzero, so the underflow check still sees it.
  if (ec == std::errc::result_out_of_range) {
    // Too many digits for a double: overflow when the integer part is not
    // zero, otherwise a value too small for a normal double.
    std::string_view digits = token.substr(negative ? 1 : 0);
    std::size_t dot = digits.find('.');
    std::string_view integer_part = digits.substr(0, dot);
    bool large = integer_part.find_first_not_of('0') != std::string_view::npos;
    if (large) {
      value = std::numeric_limits<double>::infinity();
    } else {
      bool nonzero = digits.find_first_not_of("0.") != std::string_view::npos;
      value = nonzero ? std::numeric_limits<double>::denorm_min() : 0.0;
    }
    if (negative) value = -value;
  }
  (void)ptr;
  return value;
}

}  // namespace

// Parses one value starting at nesting depth `depth`. Every value, a container included, uses one
// node of `maximum_nodes_`, and nodes accumulate over calls on the same parser.
std::optional<RawValue> RawParser::parse_value(std::size_t depth) {
  struct Frame {
    RawValue container;
    std::string key;
    std::size_t depth;
  };
  std::vector<Frame> stack;
  const std::size_t size = bytes_.size();
  RawValue value;
  std::size_t current_depth = depth;

  for (;;) {
    // One value at `current_depth`.
    if (current_depth > maximum_depth_ || nodes_ >= maximum_nodes_) return std::nullopt;
    ++nodes_;
    skip_space_and_comments();
    if (position_ >= size) return std::nullopt;
    bool opened = false;
    std::uint8_t b = bytes_[position_];
    switch (b) {
      case '(':
        if (!parse_literal_string(bytes_, position_, maximum_depth_, value)) return std::nullopt;
        break;
      case '<':
        if (position_ + 1 < size && bytes_[position_ + 1] == '<') {
          position_ += 2;
          // A frame records its container's depth; its elements are parsed at that depth plus 1.
          stack.push_back(Frame{RawValue{}, {}, current_depth});
          stack.back().container.kind = RawValue::Kind::Dictionary;
          opened = true;
        } else if (!parse_hex_string(bytes_, position_, value)) {
          return std::nullopt;
        }
        break;
      case '[':
        ++position_;
        stack.push_back(Frame{RawValue{}, {}, current_depth});
        stack.back().container.kind = RawValue::Kind::Array;
        opened = true;
        break;
      case '/':
        parse_name(bytes_, position_, value);
        break;
      case 't':
      case 'f':
      case 'n':
        // A 't', 'f' or 'n' that does not begin a keyword followed by a boundary becomes an Other
        // token.
        if (consume_keyword("true") || consume_keyword("false")) {
          reset(value, RawValue::Kind::Boolean);
        } else if (consume_keyword("null")) {
          reset(value, RawValue::Kind::Null);
        } else {
          other_token(bytes_, position_, value);
        }
        break;
      default:
        // Unlike other stray bytes, a sign or dot with no digit fails the whole parse.
        if (b == '+' || b == '-' || b == '.' || is_digit(b)) {
          if (!parse_number_or_reference(value)) return std::nullopt;
        } else {
          other_token(bytes_, position_, value);
        }
    }

    // Attach the finished value to the open containers, closing those whose
    // end follows, until the next element has to be parsed.
    bool have_value = !opened;
    for (;;) {
      // With no container open, the value just finished is the result; a top-level scalar returns
      // at once.
      if (stack.empty()) return value;
      Frame& top = stack.back();
      if (have_value) {
        if (top.container.kind == RawValue::Kind::Array) {
          top.container.array.push_back(std::move(value));
        } else {
          // `top.key` holds the name read just before this value.
          top.container.dictionary.emplace_back(std::move(top.key), std::move(value));
        }
        have_value = false;
      }
      skip_space_and_comments();
      if (position_ >= size) return std::nullopt;
      std::uint8_t c = bytes_[position_];
      if (top.container.kind == RawValue::Kind::Array) {
        if (c == ']') {
          ++position_;
          // The closed container becomes the finished value and is attached to its parent on the
          // next pass.
          value = std::move(top.container);
          stack.pop_back();
          have_value = true;
          continue;
        }
      } else {
        if (c == '>' && position_ + 1 < size && bytes_[position_ + 1] == '>') {
          position_ += 2;
          value = std::move(top.container);
          stack.pop_back();
          have_value = true;
          continue;
        }
        // Inside a dictionary only a name key or ">>" may come next; anything else fails the
        // parse.
        if (c != '/') return std::nullopt;
        parse_name_bytes(bytes_, position_, top.key);
      }
      // The next element is parsed one level below its container.
      current_depth = top.depth + 1;
      break;
    }
  }
}

namespace {

// A number token or an "N G R" reference at `position` (ISO 32000-1 7.3.3,
// 7.3.10): its kind and where it ends; nothing when the token has no digit.
struct NumberToken {
  RawValue::Kind kind;
  std::size_t end;
  std::string_view text;  // the number token itself (sign included)
};

// Reads an optional sign and then digits with at most one dot, so a second dot ends the token.
// With no digit, `failed_at` gets the stop position. An integer followed by space or a comment, an
// unsigned digit run, and an 'R' at a boundary forms a reference: "12 0 R" is a reference ending
// after the R, while "12 0 obj" is the integer 12.
std::optional<NumberToken> lex_number_or_reference(Bytes bytes, std::size_t position, std::size_t& failed_at) {
  const std::size_t size = bytes.size();
  const std::size_t start = position;
  std::size_t p = position;
  if (bytes[p] == '+' || bytes[p] == '-') ++p;
  bool dot = false;
  std::size_t digits = 0;
  while (p < size) {
    std::uint8_t c = bytes[p];
    if (is_digit(c)) {
      ++digits;
    } else if (c == '.' && !dot) {
      dot = true;
    } else {
      break;
    }
    ++p;
  }
  if (digits == 0) {
    failed_at = p;
    return std::nullopt;
  }
  std::string_view token(reinterpret_cast<const char*>(bytes.data() + start), p - start);
  if (dot) return NumberToken{RawValue::Kind::Real, p, token};
  std::size_t g = detail::skip_space_and_comments(bytes, p);
  // At least one space or comment byte must separate the number from the generation.
  if (g > p) {
    if (auto generation = digit_run(bytes, g)) {
      std::size_t r = detail::skip_space_and_comments(bytes, generation->end);
      if (r < size && bytes[r] == 'R' && is_pdf_boundary(bytes, r + 1)) {
        return NumberToken{RawValue::Kind::Reference, r + 1, token};
      }
    }
  }
  return NumberToken{RawValue::Kind::Integer, p, token};
}

}  // namespace

bool RawParser::parse_number_or_reference(RawValue& out) {
  // `position_` also serves as `failed_at`, so on failure the parser's position records where
  // lexing stopped.
  auto token = lex_number_or_reference(bytes_, position_, position_);
  if (!token) return false;
  position_ = token->end;
  if (token->kind == RawValue::Kind::Real) {
    reset(out, RawValue::Kind::Real);
    out.real = to_real(token->text);
  } else if (token->kind == RawValue::Kind::Reference) {
    // The object and generation numbers of a reference are not stored.
    reset(out, RawValue::Kind::Reference);
  } else if (auto integer = to_int128(token->text)) {
    reset(out, RawValue::Kind::Integer);
    out.integer = *integer;
  } else {
    // An integer that does not fit in 128 bits becomes Other instead of failing the parse.
    reset(out, RawValue::Kind::Other);
  }
  return true;
}

namespace {

// The structure of a literal string without its bytes: only parentheses and
// backslashes matter for where it ends.
bool skip_literal_string(Bytes bytes, std::size_t& position, std::size_t maximum_depth) {
  const std::size_t size = bytes.size();
  ++position;
  std::size_t nesting = 1;
  if (nesting > maximum_depth) return false;
  while (position < size) {
    std::uint8_t b = bytes[position];
    if (b == '\\') {
      if (++position >= size) return false;
    } else if (b == '(') {
      if (++nesting > maximum_depth) return false;
    } else if (b == ')' && --nesting == 0) {
      ++position;
      return true;
    }
    ++position;
  }
  return false;
}

}  // namespace

// Follows the grammar of parse_value and uses the same depth and node limits, but builds nothing.
// It returns the kind of the top value and, for a top-level dictionary, the integer value of its
// /Length key.
std::optional<RawParser::Skimmed> RawParser::skim_value(std::size_t depth) {
  using Kind = RawValue::Kind;
  struct Frame {
    bool dictionary;
    std::size_t depth;
  };
  std::vector<Frame> stack;
  const std::size_t size = bytes_.size();
  Skimmed top;
  std::string key;
  bool top_key_is_length = false;
  std::optional<__int128> integer_value;
  std::size_t current_depth = depth;

  for (;;) {
    if (current_depth > maximum_depth_ || nodes_ >= maximum_nodes_) return std::nullopt;
    ++nodes_;
    skip_space_and_comments();
    if (position_ >= size) return std::nullopt;
    bool opened = false;
    Kind kind = Kind::Other;
    // Cleared for every value, so only an integer parsed just now can become a length.
    integer_value.reset();
    std::uint8_t b = bytes_[position_];
    switch (b) {
      case '(':
        if (!skip_literal_string(bytes_, position_, maximum_depth_)) return std::nullopt;
        kind = Kind::String;
        break;
      case '<':
        if (position_ + 1 < size && bytes_[position_ + 1] == '<') {
          position_ += 2;
          stack.push_back(Frame{true, current_depth});
          opened = true;
        } else {
          // The hex string is skipped to the first '>' without its contents being checked.
          const void* close = std::memchr(bytes_.data() + position_ + 1, '>', size - position_ - 1);
          if (!close) {
            position_ = size;
            return std::nullopt;
          }
          position_ = static_cast<std::size_t>(static_cast<const std::uint8_t*>(close) - bytes_.data()) + 1;
          kind = Kind::String;
        }
        break;
      case '[':
        ++position_;
        stack.push_back(Frame{false, current_depth});
        opened = true;
        break;
      case '/':
        // A name value is skipped without '#' decoding; only keys of the top-level dictionary are
        // decoded.
        ++position_;
        while (position_ < size && !is_boundary_byte(bytes_[position_])) ++position_;
        kind = Kind::Name;
        break;
      case 't':
      case 'f':
      case 'n':
        if (consume_keyword("true") || consume_keyword("false")) {
          kind = Kind::Boolean;
        } else if (consume_keyword("null")) {
          kind = Kind::Null;
        } else {
          RawValue ignored;
          other_token(bytes_, position_, ignored);
        }
        break;
      default:
        if (b == '+' || b == '-' || b == '.' || is_digit(b)) {
          auto token = lex_number_or_reference(bytes_, position_, position_);
          if (!token) return std::nullopt;
          position_ = token->end;
          kind = token->kind;
          if (kind == Kind::Integer) {
            integer_value = to_int128(token->text);
            // An integer beyond 128 bits becomes Other, so it can never serve as a length.
            if (!integer_value) kind = Kind::Other;
          }
        } else {
          ++position_;
          while (position_ < size && !is_boundary_byte(bytes_[position_])) ++position_;
        }
    }

    bool have_value = !opened;
    for (;;) {
      if (stack.empty()) {
        // `kind` now belongs to the last finished value, which is the top value.
        top.kind = kind;
        return top;
      }
      Frame& frame = stack.back();
      if (have_value) {
        // Only values sitting directly in the top-level dictionary count. A later /Length
        // overrides an earlier one, and a non-integer value clears it: "<< /Length 5 0 R >>" gives
        // no length.
        if (stack.size() == 1 && frame.dictionary && top_key_is_length) {
          top.length = kind == Kind::Integer ? integer_value : std::nullopt;
        }
        have_value = false;
      }
      skip_space_and_comments();
      if (position_ >= size) return std::nullopt;
      std::uint8_t c = bytes_[position_];
      if (!frame.dictionary) {
        if (c == ']') {
          ++position_;
          stack.pop_back();
          kind = Kind::Array;
          integer_value.reset();
          have_value = true;
          continue;
        }
      } else {
        if (c == '>' && position_ + 1 < size && bytes_[position_ + 1] == '>') {
          position_ += 2;
          stack.pop_back();
          kind = Kind::Dictionary;
          integer_value.reset();
          have_value = true;
          continue;
        }
        if (c != '/') return std::nullopt;
        if (stack.size() == 1) {
          parse_name_bytes(bytes_, position_, key);
          // The key is decoded, so "/Len#67th" also matches "Length".
          top_key_is_length = key == "Length";
        } else {
          // Keys of nested dictionaries are skipped byte by byte, because their text is never
          // needed.
          ++position_;
          while (position_ < size && !is_boundary_byte(bytes_[position_])) ++position_;
        }
      }
      current_depth = frame.depth + 1;
      break;
    }
  }
}

}  // namespace vellox::syntax
