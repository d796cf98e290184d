// The header facts: the header line and the binary comment, what follows
// the last %%EOF, linearization and the trailer identifiers.

#include <algorithm>

#include "vellox_validation/syntax/lexer.hpp"

namespace vellox::syntax {

using namespace detail;

namespace {

// The fixed bounds of the linearization probe (ISO 32000-1 Annex F: the
// linearization dictionary is the first object, within the first 1024
// bytes).
constexpr std::size_t linearization_window = 1024;
// Nesting-depth and node-count caps handed to the RawParser that reads the candidate linearization
// dictionary, so a deep or very large first object cannot make the probe parse without bound.
constexpr std::size_t linearization_depth = 128;
constexpr std::size_t linearization_nodes = 0x8000;

// A file with no %%EOF at all counts as having trailing data. After the last %%EOF only a single
// end-of-line may follow: "%%EOF\n" leaves a tail of 1 that equals the EOL length, so the result
// is false, while "%%EOF\n\n" leaves 2 against 1, so the result is true.
bool has_post_eof_data(Bytes bytes) {
  auto eof = find_last(bytes, "%%EOF", bytes.size());
  if (!eof) return true;
  std::size_t rest = *eof + 5;
  std::size_t tail = bytes.size() - rest;
  if (tail == 0) return false;
  return eol_length_at(bytes, rest) != tail;
}

bool is_linearized(Bytes bytes, std::size_t after_header_line) {
  const std::size_t window = std::min(bytes.size(), linearization_window);
  std::size_t p = skip_space_and_comments(bytes, after_header_line);
  // The first byte after the header line, past whitespace and comments, must be a digit inside the
  // first 1024 bytes, or the file is not treated as linearized.
  if (p >= window || !is_digit(bytes[p])) return false;
  std::optional<ObjectHeader> header;
  // Moves forward one byte at a time until an "N G obj" header parses, so the header may start
  // anywhere in the window after that first digit.
  for (; p < window; ++p) {
    header = object_header_at(bytes, p);
    if (header) break;
  }
  if (!header) return false;
  RawParser parser(bytes, header->end, linearization_depth, linearization_nodes);
  auto value = parser.parse_value(0);
  if (!value || value->kind != RawValue::Kind::Dictionary) return false;
  const RawValue* linearized = value->dictionary_value("Linearized");
  if (!linearized || linearized->kind == RawValue::Kind::Null) return false;
  const RawValue* length = value->dictionary_value("L");
  // The dictionary needs a non-null /Linearized and an integer /L equal to the full byte count.
  // The widening to __int128 lets the signed integer be compared with the unsigned size without
  // conversion surprises.
  return length && length->kind == RawValue::Kind::Integer && length->integer >= 0 &&
         length->integer == static_cast<__int128>(bytes.size());
}

std::optional<std::string> revision_trailer_id(const Revision& revision) {
  if (!revision.trailer) return std::nullopt;
  return trailer_id(*revision.trailer);
}

}  // namespace

HeaderSummary inspect_header(Bytes bytes, const RawScanIndex& raw_scan) {
  HeaderSummary summary;
  const std::size_t size = bytes.size();
  auto header = find_first(bytes, "%PDF-", 0);
  summary.offset = header.value_or(0);

  std::size_t eol = summary.offset;
  while (eol < size && !is_eol(bytes[eol])) ++eol;
  // Only an exact 8-byte first line at offset 0 is valid, for example "%PDF-1.7" followed by an
  // end-of-line.
  if (header && *header == 0 && eol == 8 && is_digit(bytes[5]) && bytes[6] == '.' && is_digit(bytes[7])) {
    summary.has_valid_header = true;
    // PDF/A-2 and PDF/A-3 (ISO 19005-2 6.1.2) accept %PDF-1.0 to %PDF-1.7.
    summary.has_valid_pdfa23_header = bytes[5] == '1' && bytes[7] >= '0' && bytes[7] <= '7';
  }
  if (eol < size) {
    std::size_t next_line = eol + eol_length_at(bytes, eol);
    // The second line must start with '%' and then four bytes of value 128 or more.
    summary.has_binary_comment = next_line + 5 <= size && bytes[next_line] == '%' && bytes[next_line + 1] >= 128 &&
                                 bytes[next_line + 2] >= 128 && bytes[next_line + 3] >= 128 &&
                                 bytes[next_line + 4] >= 128;
    summary.is_linearized = is_linearized(bytes, next_line);
  }
  summary.has_post_eof_data = has_post_eof_data(bytes);

  const Revision* last = nullptr;
  const Revision* first = nullptr;
  for (const Revision& revision : raw_scan.revisions) {
    // The last revision is the one with the highest offset, and on ties the later one in the list
    // wins. The first revision is the one with the lowest offset, and on ties the earliest one
    // wins.
    if (!last || revision.offset >= last->offset) last = &revision;
    if (!first || revision.offset < first->offset) first = &revision;
  }
  if (last) summary.last_trailer_id = revision_trailer_id(*last);
  if (summary.is_linearized && first) summary.first_linearized_trailer_id = revision_trailer_id(*first);
  summary.has_first_linearized_trailer_id = summary.first_linearized_trailer_id.has_value();
  return summary;
}

}  // namespace vellox::syntax
