/*
 * Turns the finding lists that the font scan fills into rule failures for the PDF/A profiles, and
 * provides two helpers over those lists. validate_font_dictionaries walks a table of rule ids in
 * reporting order. Each row names, through member pointers, the summary list to report under
 * PDF/A-1 and the list to report under PDF/A-2 and PDF/A-3; the function then adds the rules that
 * only one profile family has. validate_font_embedding folds every non-embedded-font finding into
 * a single failure. sort_findings orders a list so that equal findings sit next to each other, and
 * the scan's settle steps rely on that to drop duplicates with std::unique.
 */
#include "vellox_validation/fonts/font_embedding.hpp"

#include <algorithm>
#include <span>

#include "vellox_validation/core/format.hpp"
#include "vellox_validation/core/findings.hpp"

namespace vellox {

namespace font_embedding {

void sort_findings(std::vector<RuleFailure>& findings) {
  // A stable sort keeps findings that have the same object and description in insertion order. It
  // also makes them adjacent, which is all that std::unique needs to remove repeats.
  std::stable_sort(findings.begin(), findings.end(), [](const RuleFailure& a, const RuleFailure& b) {
    if (a.object_id != b.object_id) return a.object_id < b.object_id;  // absent orders first
    return a.description < b.description;
  });
}

std::vector<RuleFailure> unexempted_unicode_mappings(const FontEmbeddingSummary& summary) {
  std::vector<RuleFailure> kept;
  // Each finding is looked up in the exemption list by RuleFailure equality, so the cost is the
  // product of the two list sizes. One matching exemption removes every copy of that finding.
  for (const RuleFailure& finding : summary.invalid_unicode_mappings) {
    if (std::ranges::find(summary.unicode_mapping_type3_exemptions, finding) ==
        summary.unicode_mapping_type3_exemptions.end()) {
      kept.push_back(finding);
    }
  }
  return kept;
}


namespace {

using List = std::vector<RuleFailure> FontEmbeddingSummary::*;

// One row of the rule table: a rule id and the summary list to report for each profile family.
struct FontDictionaryRule {
  std::string_view rule_id;
  List pdfa_1;  // null: not a PDF/A-1 rule
  // The list for PDF/A-2 and PDF/A-3. Every shown row sets it, so only pdfa_1 is ever null.
  List pdfa_2_3;
};

// The font rules shared by every PDF/A profile, in reporting order.
constexpr FontDictionaryRule font_dictionary_rules[] = {
    {"PDFA1B-FONT-TYPE-001", &FontEmbeddingSummary::invalid_types, &FontEmbeddingSummary::invalid_types},
    {"PDFA1B-FONT-SUBTYPE-001", &FontEmbeddingSummary::invalid_subtypes, &FontEmbeddingSummary::invalid_subtypes},
    {"PDFA1B-FONT-BASEFONT-001", &FontEmbeddingSummary::invalid_base_fonts,
     &FontEmbeddingSummary::invalid_base_fonts},
    {"PDFA1B-FONT-FIRSTCHAR-001", &FontEmbeddingSummary::invalid_first_chars,
     &FontEmbeddingSummary::invalid_first_chars},
    {"PDFA1B-FONT-LASTCHAR-001", &FontEmbeddingSummary::invalid_last_chars,
     &FontEmbeddingSummary::invalid_last_chars},
    {"PDFA1B-FONT-WIDTHS-001", &FontEmbeddingSummary::invalid_widths, &FontEmbeddingSummary::invalid_widths},
    {"PDFA1B-FONT-FILE-SUBTYPE-001", &FontEmbeddingSummary::invalid_font_file_subtypes,
     &FontEmbeddingSummary::invalid_font_file_subtypes_pdfa2},
    {"PDFA1B-TYPE0-CID-SYSTEM-INFO-001", &FontEmbeddingSummary::incompatible_type0_system_info,
     &FontEmbeddingSummary::incompatible_type0_system_info_pdfa2},
    {"PDFA1B-CIDTOGIDMAP-001", &FontEmbeddingSummary::invalid_cid_to_gid_maps,
     &FontEmbeddingSummary::invalid_cid_to_gid_maps_pdfa2},
    {"PDFA1B-CMAP-EMBEDDING-001", nullptr, &FontEmbeddingSummary::unembedded_cmaps},
    {"PDFA1B-CMAP-WMODE-001", &FontEmbeddingSummary::invalid_cmap_wmodes, &FontEmbeddingSummary::invalid_cmap_wmodes},
    {"PDFA1B-CMAP-CID-RANGE-001", &FontEmbeddingSummary::invalid_cmap_cids, &FontEmbeddingSummary::invalid_cmap_cids},
    {"PDFA1B-CMAP-REFERENCE-001", nullptr, &FontEmbeddingSummary::invalid_cmap_references},
    {"PDFA1B-CMAP-MAX-CID-001", &FontEmbeddingSummary::oversized_cmap_cids, &FontEmbeddingSummary::oversized_cmap_cids},
    {"PDFA1B-TYPE1-SUBSET-CHARSET-001", &FontEmbeddingSummary::invalid_type1_subset_charsets,
     &FontEmbeddingSummary::invalid_type1_subset_charsets_pdfa2},
    {"PDFA1B-CID-SUBSET-CIDSET-001", &FontEmbeddingSummary::invalid_cid_subset_cidsets,
     &FontEmbeddingSummary::invalid_cid_subset_cidsets},
    {"PDFA1B-TRUETYPE-NONSYMBOLIC-ENCODING-001", &FontEmbeddingSummary::invalid_nonsymbolic_truetype_encodings,
     &FontEmbeddingSummary::invalid_nonsymbolic_truetype_encodings_pdfa2},
    {"PDFA1B-TRUETYPE-SYMBOLIC-ENCODING-001", &FontEmbeddingSummary::invalid_symbolic_truetype_encodings,
     &FontEmbeddingSummary::invalid_symbolic_truetype_encodings},
    {"PDFA1B-TRUETYPE-SYMBOLIC-CMAP-001", &FontEmbeddingSummary::invalid_symbolic_truetype_cmaps,
     &FontEmbeddingSummary::invalid_symbolic_truetype_cmaps_pdfa2},
    {"PDFA1B-TRUETYPE-GLYPH-PRESENCE-001", &FontEmbeddingSummary::missing_truetype_glyphs,
     &FontEmbeddingSummary::missing_truetype_glyphs},
    {"PDFA1B-TYPE1-GLYPH-PRESENCE-001", &FontEmbeddingSummary::missing_type1_glyphs,
     &FontEmbeddingSummary::missing_type1_glyphs},
    {"PDFA1B-TRUETYPE-GLYPH-WIDTH-001", &FontEmbeddingSummary::inconsistent_truetype_widths,
     &FontEmbeddingSummary::inconsistent_truetype_widths},
    {"PDFA1B-GRAPHICS-STATE-NESTING-001", &FontEmbeddingSummary::excessive_graphics_state_nesting,
     &FontEmbeddingSummary::excessive_graphics_state_nesting},
};

}  // namespace

void validate_font_dictionaries(ValidationProfile profile, const FontEmbeddingSummary& summary,
                                ValidationFailures& failures) {
  // Non-PDF/A profiles get no font failures at all.
  if (!profile.is_pdfa()) return;
  const bool pdfa_1 = profile.is_pdfa_1();
  for (const FontDictionaryRule& rule : font_dictionary_rules) {
    // The column decides which findings a rule sees. For example, an embedded program of subtype
    // /OpenType lands only in invalid_font_file_subtypes, so PDFA1B-FONT-FILE-SUBTYPE-001 reports
    // it under PDF/A-1 but not under PDF/A-2 or PDF/A-3.
    List list = pdfa_1 ? rule.pdfa_1 : rule.pdfa_2_3;
    // The two PDF/A-1 rows with a null list, CMAP-EMBEDDING and CMAP-REFERENCE, are skipped here.
    if (list != nullptr) aggregate_failures(summary.*list, rule.rule_id, failures);
  }
  // These lists are passed after the whole table has been walked, even though they reuse rule ids
  // of rows inside it.
  if (pdfa_1) {
    // PDF/A-1 has no separate rules for these: a subset without CIDSet, a
    // non-symbolic TrueType cmap and a non-embedded predefined CMap fall
    // under the neighbouring rules.
    aggregate_failures(summary.missing_cid_subset_cidsets, "PDFA1B-CID-SUBSET-CIDSET-001", failures);
    aggregate_failures(summary.invalid_nonsymbolic_truetype_cmaps, "PDFA1B-TRUETYPE-NONSYMBOLIC-ENCODING-001",
                       failures);
    // Under PDF/A-1 the CMAP-EMBEDDING row has no list, so this is the only list reported for that
    // rule id in that profile.
    aggregate_failures(summary.unembedded_predefined_cmaps, "PDFA1B-CMAP-EMBEDDING-001", failures);
  } else {
    // PDF/A-2 and PDF/A-3 give the non-symbolic cmap findings a rule id of their own, one that the
    // table does not contain.
    aggregate_failures(summary.invalid_nonsymbolic_truetype_cmaps, "PDFA1B-TRUETYPE-NONSYMBOLIC-CMAP-001", failures);
  }
}

void validate_font_embedding(ValidationProfile profile, const FontEmbeddingSummary& summary,
                             ValidationFailures& failures) {
  // There is nothing to report for a non-PDF/A profile, or when every visible font is embedded or
  // is Type 3 or Type 0.
  if (!profile.is_pdfa() || summary.failures.empty()) return;
  // All fonts are merged into one description and one object id, so the report holds a single
  // entry.
  auto [description, object_id] = joined_failure(summary.failures);
  // The check count is the number of offending fonts, even though only one failure entry is
  // pushed.
  failures.push_with_check_count(failure("PDFA1B-FONT-EMBEDDING-001",
                                         format("font program is not embedded for {}", description), object_id,
                                         FailureCategory::Conformance),
                                 summary.failures.size());
}

}  // namespace font_embedding

}  // namespace vellox
