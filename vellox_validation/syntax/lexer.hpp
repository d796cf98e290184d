#pragma once
// Byte classes and small lexical helpers shared by the scanner, the repair
// steps and the syntax inspection. Internal to the syntax room.

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "vellox_validation/syntax/syntax.hpp"

namespace vellox::syntax::detail {

enum ByteClass : std::uint8_t {
  kWhite = 1,      // ISO 32000-1 7.2.2 Table 1
  kDelimiter = 2,  // Table 2
  kDigit = 4,
  kHex = 8,
  kEol = 16,  // CR or LF
};

constexpr std::array<std::uint8_t, 256> make_byte_classes() {
  std::array<std::uint8_t, 256> table{};
  for (int c : {0, 9, 10, 12, 13, 32}) table[static_cast<std::size_t>(c)] |= kWhite;
  for (char c : std::string_view("%()/<>[]{}")) table[static_cast<std::uint8_t>(c)] |= kDelimiter;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] |= kDigit | kHex;
  for (int c = 'a'; c <= 'f'; ++c) table[static_cast<std::size_t>(c)] |= kHex;
  for (int c = 'A'; c <= 'F'; ++c) table[static_cast<std::size_t>(c)] |= kHex;
  table['\r'] |= kEol;
  table['\n'] |= kEol;
  return table;
}

inline constexpr std::array<std::uint8_t, 256> byte_classes = make_byte_classes();

constexpr bool is_white(std::uint8_t b) { return (byte_classes[b] & kWhite) != 0; }
constexpr bool is_delimiter(std::uint8_t b) { return (byte_classes[b] & kDelimiter) != 0; }
constexpr bool is_boundary_byte(std::uint8_t b) { return (byte_classes[b] & (kWhite | kDelimiter)) != 0; }
constexpr bool is_digit(std::uint8_t b) { return (byte_classes[b] & kDigit) != 0; }
constexpr bool is_hex(std::uint8_t b) { return (byte_classes[b] & kHex) != 0; }
constexpr bool is_eol(std::uint8_t b) { return (byte_classes[b] & kEol) != 0; }

constexpr std::uint8_t hex_value(std::uint8_t b) {
  if (b >= '0' && b <= '9') return static_cast<std::uint8_t>(b - '0');
  if (b >= 'a' && b <= 'f') return static_cast<std::uint8_t>(b - 'a' + 10);
  if (b >= 'A' && b <= 'F') return static_cast<std::uint8_t>(b - 'A' + 10);
  return 0;
}

// Boundary before `position`: the start of the input or a boundary byte.
inline bool boundary_before(Bytes bytes, std::size_t position) {
  return position == 0 || position > bytes.size() || is_boundary_byte(bytes[position - 1]);
}

inline bool bytes_equal_at(Bytes bytes, std::size_t position, std::string_view text) {
  return position <= bytes.size() && bytes.size() - position >= text.size() &&
         std::memcmp(bytes.data() + position, text.data(), text.size()) == 0;
}

// Length of the EOL marker starting at `position`: 2 for CR LF, 1 for a lone
// CR or LF, 0 otherwise.
inline std::size_t eol_length_at(Bytes bytes, std::size_t position) {
  if (position >= bytes.size()) return 0;
  if (bytes[position] == '\r') return position + 1 < bytes.size() && bytes[position + 1] == '\n' ? 2 : 1;
  return bytes[position] == '\n' ? 1 : 0;
}

// Length of the EOL marker that ends directly before `position` (CR LF, CR
// or LF), 0 when there is none.
inline std::size_t eol_length_before(Bytes bytes, std::size_t position) {
  if (position == 0 || position > bytes.size()) return 0;
  std::uint8_t last = bytes[position - 1];
  if (last == '\n') return position >= 2 && bytes[position - 2] == '\r' ? 2 : 1;
  return last == '\r' ? 1 : 0;
}

// Position of the first whitespace or comment byte not skipped.
std::size_t skip_space_and_comments(Bytes bytes, std::size_t position);

// A run of decimal digits at `position` read as an unsigned value (marked
// as overflowing past 64 bits); nothing when there is no digit.
struct DigitRun {
  std::uint64_t value = 0;
  std::size_t end = 0;
  bool overflow = false;
};
std::optional<DigitRun> digit_run(Bytes bytes, std::size_t position);

// "N G obj" at `position`.
struct ObjectHeader {
  std::uint32_t number = 0;
  std::uint16_t generation = 0;
  std::size_t end = 0;  // after "obj"
  // One whitespace byte between the number and the generation and between
  // the generation and "obj" (ISO 19005-1 6.1.8).
  bool single_spaced = false;
};
std::optional<ObjectHeader> object_header_at(Bytes bytes, std::size_t position);

// The header as the object index recognises it: the rest of the line after
// "obj" holds only whitespace and comments.
std::optional<ObjectHeader> indirect_object_header(Bytes bytes, std::size_t position);

// PDF/A spacing of an object header: at the start of the input or of a line,
// single spaces, and "obj" followed by an EOL marker.
bool header_spacing_valid(Bytes bytes, std::size_t position, const ObjectHeader& header);

// After the "stream" keyword (ending at `position`): a SPACE/TAB run and one
// EOL marker.
std::size_t stream_data_start_after_keyword(Bytes bytes, std::size_t position);

// Binary searches in a sorted list of keyword offsets.
std::optional<std::size_t> first_at_or_after(const std::vector<std::size_t>& positions, std::size_t position);

// The last occurrence of `needle` that starts before `end`.
std::optional<std::size_t> find_last(Bytes bytes, std::string_view needle, std::size_t end);
std::optional<std::size_t> find_first(Bytes bytes, std::string_view needle, std::size_t start);

// The final startxref value: the digits after the last "startxref" that
// precedes the last "%%EOF".
struct StartXref {
  std::size_t keyword = 0;       // offset of "startxref"
  std::size_t digits_start = 0;  // offset of the first digit
  std::size_t digits_end = 0;
  std::uint64_t value = 0;
};
std::optional<StartXref> final_startxref(Bytes bytes);

// The scan parser's bounds: max_reference_depth, and max_object_count but
// at least 1024 nodes.
struct ParseLimits {
  std::size_t depth;
  std::size_t nodes;
};
ParseLimits scan_parse_limits(const SafetyLimits& limits);

// The value of an indirect object whose header ends at `start`, built
// (`build`) or only skimmed. The parse is first confined to the bytes before
// the next endobj and repeated on the whole input only when it ran into
// that end (a string may hold the keyword). `reached` is where parsing
// stopped, also on failure.
struct ObjectValue {
  bool ok = false;
  std::optional<RawValue> value;  // when built
  // The integer /Length of a dictionary value (ISO 32000-1 7.3.8.2).
  std::optional<std::uint64_t> declared_length;
  std::size_t reached = 0;
  std::size_t nodes = 0;
};
ObjectValue parse_object_value(Bytes bytes, const RawKeywordPositions& keywords, std::size_t start,
                               const ParseLimits& limits, bool build = true);

// What follows a parsed object value: its stream, where the object's bytes
// end (after endstream for a stream, else after the value) and its endobj.
struct ObjectExtent {
  std::optional<RawStreamLocation> stream;
  std::size_t end = 0;
  std::optional<std::size_t> endobj;
};
ObjectExtent object_extent(Bytes bytes, const RawKeywordPositions& keywords,
                           std::optional<std::uint64_t> declared_length, std::size_t value_end);

}  // namespace vellox::syntax::detail
