// The syntax inspection: the raw index matched against the object
// reader's cross-reference table.

#include <algorithm>

#include "vellox_validation/syntax/lexer.hpp"

namespace vellox::syntax {

using namespace detail;

namespace {

// ISO 32000-1 Annex C: at most 8,388,607 indirect objects.
constexpr std::size_t max_indirect_objects = 8388607;

bool endobj_spacing_valid(Bytes bytes, std::optional<std::size_t> endobj) {
  if (!endobj) return false;
  std::size_t after = *endobj + 6;
  return *endobj > 0 && is_eol(bytes[*endobj - 1]) && after < bytes.size() && is_eol(bytes[after]);
}

}  // namespace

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
    ObjectExtent extent = object_extent(bytes_, keywords, parsed.declared_length, parsed.reached);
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
