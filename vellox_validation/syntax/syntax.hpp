#pragma once
// The byte-level scanner. The object reader normalises away what PDF/A
// constrains at the byte level (header bytes, keyword spacing and line ends,
// cross-reference layout, trailer identifiers, string and number forms), so
// the input is also read here exactly as given.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/limits.hpp"
#include "vellox_validation/core/object_id.hpp"
#include "vellox_validation/syntax/object_limits.hpp"
#include "vellox_validation/reader/reader.hpp"
#include "vellox_validation/core/findings.hpp"

namespace vellox::syntax {

using Bytes = std::span<const std::uint8_t>;

// NUL, TAB, LF, FF, CR, SPACE.
bool is_pdf_whitespace(std::uint8_t byte);
bool is_pdf_delimiter(std::uint8_t byte);
// Whitespace or delimiter, or a position outside the input.
bool is_pdf_boundary(Bytes bytes, std::size_t position);

struct RawValue {
  enum class Kind : std::uint8_t { Null, Boolean, Integer, Real, Name, String, Array, Dictionary, Reference, Other };
  struct String {
    std::string bytes;
    std::size_t decoded_length = 0;
    bool is_hex = false;
    std::size_t hex_count = 0;
    bool contains_only_hex = true;
  };

  Kind kind = Kind::Null;
  __int128 integer = 0;
  double real = 0.0;
  std::string name;   // decoded, without the slash
  String string;
  std::vector<RawValue> array;
  std::vector<std::pair<std::string, RawValue>> dictionary;  // file order, duplicates kept

  // The value of the last pair with this key (Dictionary only).
  const RawValue* dictionary_value(std::string_view key) const;

  // Copying and destruction walk nested values with an explicit stack, so
  // a value nested as deeply as the parser allowed never exhausts the call
  // stack.
  RawValue() = default;
  RawValue(const RawValue& other);
  RawValue(RawValue&& other) noexcept = default;
  RawValue& operator=(const RawValue& other);
  RawValue& operator=(RawValue&& other) noexcept = default;
  ~RawValue();
};

// The value of an Integer that fits in an unsigned size.
std::optional<std::size_t> integer(const RawValue& value);

class RawParser {
 public:
  RawParser(Bytes bytes, std::size_t position, std::size_t maximum_depth, std::size_t maximum_nodes)
      : bytes_(bytes), position_(position), maximum_depth_(maximum_depth), maximum_nodes_(maximum_nodes) {}

  // Nothing when the value cannot be parsed within the bounds; the position
  // is then where parsing stopped.
  std::optional<RawValue> parse_value(std::size_t depth = 0);
  // As parse_value, without building the value: the same bounds, failures,
  // end position and node count. Of a dictionary it reports the integer
  // value of its last /Length entry, when that entry is an integer.
  struct Skimmed {
    RawValue::Kind kind = RawValue::Kind::Null;
    std::optional<__int128> length;
  };
  std::optional<Skimmed> skim_value(std::size_t depth = 0);
  void skip_space_and_comments();
  // The keyword followed by a boundary; advances past it when present.
  bool consume_keyword(std::string_view keyword);

  std::size_t position() const { return position_; }
  void set_position(std::size_t position) { position_ = position; }
  std::size_t nodes() const { return nodes_; }
  Bytes bytes() const { return bytes_; }

 private:
  bool parse_number_or_reference(RawValue& out);

  Bytes bytes_;
  std::size_t position_;
  std::size_t maximum_depth_;
  std::size_t maximum_nodes_;
  std::size_t nodes_ = 0;
};

// The keyword at `position`, bounded on both sides.
bool bounded_keyword_at(Bytes bytes, std::size_t position, std::string_view keyword);
// The first bounded `endstream` in [start, end).
std::optional<std::size_t> find_bounded_keyword(Bytes bytes, std::size_t start, std::size_t end);
// The bytes of the String elements of an /ID array, concatenated.
std::optional<std::string> trailer_id(const RawValue& value);

struct RawStreamLocation {
  std::size_t data_start = 0;
  std::optional<std::size_t> endstream;
  std::optional<std::uint64_t> declared_length;

  friend bool operator==(const RawStreamLocation&, const RawStreamLocation&) = default;
};

struct RawObjectLocation {
  // Held by pointer: most locations of a large file have no kept value, and
  // an inline one would cost its full size in every entry.
  std::unique_ptr<RawValue> value;
  bool header_valid = false;
  std::optional<RawStreamLocation> stream;
  std::optional<std::size_t> endobj;
  // Where the value starts (after "obj"). A value that parsed but was not
  // kept, because the index had already retained its budget of parsed
  // nodes, is marked dropped; readers parse it again from value_start.
  std::size_t value_start = 0;
  bool value_dropped = false;
};

struct RawKeywordPositions {
  std::vector<std::size_t> endobj;
  std::vector<std::size_t> endstream;
};

struct RawStreamIndex {
  std::vector<RawStreamLocation> locations;
  std::vector<std::optional<std::pair<std::size_t, std::size_t>>> ranges;  // [begin, end)
  std::map<std::size_t, RawStreamLocation> by_start;

  // Content hash -> indexes into `locations`, for the streams whose range
  // lies inside `input` (the bytes the index was built from). Built on the
  // first call: matching by content is the last resort of stream matching,
  // and most runs never need it, so the stream bytes are not hashed up
  // front.
  const std::map<std::uint64_t, std::vector<std::size_t>>& by_content_hash(Bytes input) const;

 private:
  mutable std::optional<std::map<std::uint64_t, std::vector<std::size_t>>> by_content_hash_;
};

// The 64-bit hash of raw stream bytes that keys by_content_hash.
std::uint64_t content_hash(Bytes bytes);

struct Revision {
  std::size_t offset = 0;
  bool spacing_compliant = true;
  bool eol_compliant = true;
  std::optional<RawValue> trailer;
  std::optional<std::size_t> previous;
  std::optional<std::size_t> xref_stream;
  std::size_t object_count = 0;
};

struct RawScanIndex {
  std::vector<Revision> revisions;  // newest first
  std::map<std::size_t, RawObjectLocation> objects;
  RawStreamIndex streams;
  std::size_t object_header_count = 0;
  RawKeywordPositions keyword_positions;
};

struct HeaderSummary {
  std::optional<std::string> first_linearized_trailer_id;
  std::optional<std::string> last_trailer_id;
  std::size_t offset = 0;
  bool has_valid_header = false;
  bool has_valid_pdfa23_header = false;
  bool has_binary_comment = false;
  bool has_post_eof_data = false;
  bool is_linearized = false;
  bool has_first_linearized_trailer_id = false;

  friend bool operator==(const HeaderSummary&, const HeaderSummary&) = default;
};

struct SyntaxSummary {
  HeaderSummary header;
  ObjectLimitsSummary object_limits;
  std::map<PdfObjectId, RawStreamLocation> raw_stream_locations;
  bool has_odd_hex_string = false;
  bool has_non_hex_character = false;
  bool has_invalid_xref_subsection_spacing = false;
  bool has_invalid_xref_eol = false;
  bool has_invalid_indirect_object_syntax = false;
};

// Fails only with InputTooLarge and TooManyObjects (object headers above
// max_object_count).
Result<RawScanIndex> scan_raw_index(Bytes bytes, const SafetyLimits& limits);
// A copy the object reader can load when the listed defects are the only
// obstacles. The rules never look at it.
std::vector<std::uint8_t> repair_for_reader(Bytes bytes);
// The same, or nothing when no repair changed a byte (no copy is made then).
std::optional<std::vector<std::uint8_t>> repair_for_reader_if_needed(Bytes bytes);
// "%PDF-" is not at offset 0.
bool header_is_offset(Bytes bytes);

HeaderSummary inspect_header(Bytes bytes, const RawScanIndex& raw_scan);
Result<SyntaxSummary> inspect(Bytes bytes, const RawScanIndex& raw_scan, const reader::Document& document,
                              const SafetyLimits& limits);

// HEADER, HEADER-BINARY-COMMENT, POST-EOF-DATA for the PDF/A profiles.
void validate_header(ValidationProfile profile, const HeaderSummary& header, ValidationFailures& failures);
// PDFUA1-HEADER-001.
void validate_pdfua_header(const HeaderSummary& header, ValidationFailures& failures);

}  // namespace vellox::syntax
