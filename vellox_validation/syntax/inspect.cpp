// The syntax inspection: the header facts, and the raw index matched
// against the object reader's cross-reference table.

#include <algorithm>

#include "vellox_validation/syntax/lexer.hpp"

namespace vellox::syntax {

using namespace detail;

namespace {

// ISO 32000-1 Annex C: at most 8,388,607 indirect objects.
constexpr std::size_t max_indirect_objects = 8388607;

// The fixed bounds of the linearization probe (ISO 32000-1 Annex F: the
// linearization dictionary is the first object, within the first 1024
// bytes).
constexpr std::size_t linearization_window = 1024;
constexpr std::size_t linearization_depth = 128;
constexpr std::size_t linearization_nodes = 0x8000;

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
  if (p >= window || !is_digit(bytes[p])) return false;
  std::optional<ObjectHeader> header;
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
  return length && length->kind == RawValue::Kind::Integer && length->integer >= 0 &&
         length->integer == static_cast<__int128>(bytes.size());
}

std::optional<std::string> revision_trailer_id(const Revision& revision) {
  if (!revision.trailer) return std::nullopt;
  return trailer_id(*revision.trailer);
}

bool endobj_spacing_valid(Bytes bytes, std::optional<std::size_t> endobj) {
  if (!endobj) return false;
  std::size_t after = *endobj + 6;
  return *endobj > 0 && is_eol(bytes[*endobj - 1]) && after < bytes.size() && is_eol(bytes[after]);
}

}  // namespace

HeaderSummary inspect_header(Bytes bytes, const RawScanIndex& raw_scan) {
  HeaderSummary summary;
  const std::size_t size = bytes.size();
  auto header = find_first(bytes, "%PDF-", 0);
  summary.offset = header.value_or(0);

  std::size_t eol = summary.offset;
  while (eol < size && !is_eol(bytes[eol])) ++eol;
  if (header && *header == 0 && eol == 8 && is_digit(bytes[5]) && bytes[6] == '.' && is_digit(bytes[7])) {
    summary.has_valid_header = true;
    // PDF/A-2 and PDF/A-3 (ISO 19005-2 6.1.2) accept %PDF-1.0 to %PDF-1.7.
    summary.has_valid_pdfa23_header = bytes[5] == '1' && bytes[7] >= '0' && bytes[7] <= '7';
  }
  if (eol < size) {
    std::size_t next_line = eol + eol_length_at(bytes, eol);
    summary.has_binary_comment = next_line + 5 <= size && bytes[next_line] == '%' && bytes[next_line + 1] >= 128 &&
                                 bytes[next_line + 2] >= 128 && bytes[next_line + 3] >= 128 &&
                                 bytes[next_line + 4] >= 128;
    summary.is_linearized = is_linearized(bytes, next_line);
  }
  summary.has_post_eof_data = has_post_eof_data(bytes);

  const Revision* last = nullptr;
  const Revision* first = nullptr;
  for (const Revision& revision : raw_scan.revisions) {
    if (!last || revision.offset >= last->offset) last = &revision;
    if (!first || revision.offset < first->offset) first = &revision;
  }
  if (last) summary.last_trailer_id = revision_trailer_id(*last);
  if (summary.is_linearized && first) summary.first_linearized_trailer_id = revision_trailer_id(*first);
  summary.has_first_linearized_trailer_id = summary.first_linearized_trailer_id.has_value();
  return summary;
}

namespace {

class SyntaxInspection {
 public:
  SyntaxInspection(Bytes bytes, const RawScanIndex& raw_scan, const reader::Document& document,
                   const SafetyLimits& limits, SyntaxSummary& summary)
      : bytes_(bytes),
        raw_scan_(raw_scan),
        document_(document),
        limits_(limits),
        parse_limits_(scan_parse_limits(limits)),
        summary_(summary),
        // Direct parses of objects the index missed may together cover the
        // input a few times over, never more: entries of a hostile table
        // can all point into one huge unterminated value.
        direct_parse_budget_(bytes.size() * 4 + 4096) {}

  void run() {
    // The reader sees the repaired copy, which starts at the header: its
    // offsets count from there.
    const std::size_t shift = summary_.header.offset;
    const auto& entries = document_.xref_entries();
    std::vector<bool> walked(entries.size(), false);
    std::size_t in_use = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const reader::XrefEntry& entry = entries[i];
      if (entry.type == reader::XrefEntry::Type::Free) continue;
      ++in_use;
      if (entry.type != reader::XrefEntry::Type::InUse) continue;
      std::uint64_t offset = entry.offset + shift;
      auto location = offset < bytes_.size() ? raw_scan_.objects.find(static_cast<std::size_t>(offset))
                                             : raw_scan_.objects.end();
      if (location != raw_scan_.objects.end()) {
        walked[i] = inspect_indexed(entry.id, location->second);
      } else {
        walked[i] = inspect_direct(entry.id, offset);
      }
    }

    // Objects inside object streams, and those whose raw value could not be
    // read, as the reader parsed them.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (walked[i] || entries[i].type == reader::XrefEntry::Type::Free) continue;
      if (auto object = document_.object(entries[i].id)) {
        object_limits::collect_reader_value_findings(*object, entries[i].id.object_number, entries[i].id.generation,
                                                     summary_.object_limits, limits_.max_reference_depth);
      }
    }
    summary_.object_limits.too_many_indirect_objects = in_use > max_indirect_objects;

    for (const Revision& revision : raw_scan_.revisions) {
      summary_.has_invalid_xref_subsection_spacing |= !revision.spacing_compliant;
      summary_.has_invalid_xref_eol |= !revision.eol_compliant;
      if (revision.trailer) walk(*revision.trailer, PdfObjectId{});
    }
    summary_.has_odd_hex_string = flags_.has_odd_hex_string;
    summary_.has_non_hex_character = flags_.has_non_hex_character;
  }

 private:
  void walk(const RawValue& value, PdfObjectId id) {
    object_limits::collect_value_findings(value, id.object_number, id.generation, summary_.object_limits, flags_);
  }

  void mark_invalid() { summary_.has_invalid_indirect_object_syntax = true; }

  // An object the scan indexed at the entry's offset. True when its raw
  // value was walked.
  bool inspect_indexed(PdfObjectId id, const RawObjectLocation& location) {
    if (!location.header_valid || !endobj_spacing_valid(bytes_, location.endobj)) mark_invalid();
    if (location.stream) summary_.raw_stream_locations.emplace(id, *location.stream);
    if (location.value) {
      walk(*location.value, id);
      return true;
    }
    if (location.value_dropped) {
      RawParser parser(bytes_, location.value_start, parse_limits_.depth, parse_limits_.nodes);
      if (auto value = parser.parse_value(0)) {
        walk(*value, id);
        return true;
      }
    }
    return false;
  }

  // An object at an offset the scan did not index (a header that shares its
  // line with the value, or one inside another object's bytes).
  bool inspect_direct(PdfObjectId id, std::uint64_t offset) {
    if (offset >= bytes_.size()) {
      mark_invalid();
      return false;
    }
    auto position = static_cast<std::size_t>(offset);
    auto header = object_header_at(bytes_, position);
    if (!header) {
      mark_invalid();
      return false;
    }
    if (!header_spacing_valid(bytes_, position, *header)) mark_invalid();
    const RawKeywordPositions& keywords = raw_scan_.keyword_positions;
    if (direct_parse_budget_ == 0) {
      if (!endobj_spacing_valid(bytes_, first_at_or_after(keywords.endobj, header->end))) mark_invalid();
      return false;
    }
    ObjectValue parsed = parse_object_value(bytes_, keywords, header->end, parse_limits_);
    std::size_t covered = std::max(parsed.reached, header->end) - position;
    direct_parse_budget_ -= std::min(direct_parse_budget_, covered);
    if (!parsed.value) {
      if (!endobj_spacing_valid(bytes_, first_at_or_after(keywords.endobj, header->end))) mark_invalid();
      return false;
    }
    ObjectExtent extent = object_extent(bytes_, keywords, *parsed.value, parsed.reached);
    if (!endobj_spacing_valid(bytes_, extent.endobj)) mark_invalid();
    if (extent.stream) summary_.raw_stream_locations.emplace(id, *extent.stream);
    walk(*parsed.value, id);
    return true;
  }

  Bytes bytes_;
  const RawScanIndex& raw_scan_;
  const reader::Document& document_;
  const SafetyLimits& limits_;
  ParseLimits parse_limits_;
  SyntaxSummary& summary_;
  object_limits::HexStringFlags flags_;
  std::size_t direct_parse_budget_;
};

}  // namespace

Result<SyntaxSummary> inspect(Bytes bytes, const RawScanIndex& raw_scan, const reader::Document& document,
                              const SafetyLimits& limits) {
  SyntaxSummary summary;
  summary.header = inspect_header(bytes, raw_scan);
  SyntaxInspection(bytes, raw_scan, document, limits, summary).run();
  return summary;
}

}  // namespace vellox::syntax
