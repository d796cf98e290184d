#pragma once
// Fonts: the font scan, font dictionaries and embedded programs.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vellox_validation/content/content.hpp"
#include "vellox_validation/core/error.hpp"
#include "vellox_validation/model/inspection_context.hpp"
#include "vellox_validation/document/object_resolution.hpp"
#include "vellox_validation/core/findings.hpp"

namespace vellox {

namespace font_embedding {

// A font handed to the scan: the value as found in the resources, the
// executor's locator text ("font object 12 0", "direct font /F1 in ...") and
// the font's identity.
struct SelectedFont {
  reader::Object object;
  std::string description;
  ResourceKey key = ResourceKey::direct({});
};

// One used font (descendant CIDFonts included), as the scan keeps it.
struct FontUse {
  reader::Object object;
  std::optional<PdfObjectId> object_id;  // present exactly for an indirect font
  std::string description;
  std::optional<std::string> subtype;
  bool embedded = false;
  // The first recorded text was not shown in rendering mode 3.
  bool visible = false;
  std::string shown_bytes;
  std::set<std::uint8_t> unique_shown_bytes;
  std::vector<content_support::FontTextRun> shown_text_actual_text;
  // Not computed yet / computed without a usable CMap decoder / the CIDs.
  std::optional<std::optional<std::vector<std::uint16_t>>> rendered_cids;
  std::set<std::uint16_t> unique_rendered_cids;
};

}  // namespace font_embedding

// Every font finding list. A finding's description is the font's locator, a
// blank and a fixed phrase; its object is the font's when indirect.
struct FontEmbeddingSummary {
  // Visible, non-embedded fonts other than Type 3 and Type 0.
  std::vector<RuleFailure> failures;
  std::vector<RuleFailure> invalid_types;
  std::vector<RuleFailure> invalid_subtypes;
  std::vector<RuleFailure> invalid_base_fonts;
  std::vector<RuleFailure> invalid_first_chars;
  std::vector<RuleFailure> invalid_last_chars;
  std::vector<RuleFailure> invalid_widths;
  std::vector<RuleFailure> invalid_font_file_subtypes;
  std::vector<RuleFailure> invalid_font_file_subtypes_pdfa2;
  std::vector<RuleFailure> incompatible_type0_system_info;
  std::vector<RuleFailure> incompatible_type0_system_info_pdfa2;
  std::vector<RuleFailure> incompatible_type0_system_info_pdfua1;
  std::vector<RuleFailure> invalid_cid_to_gid_maps;
  std::vector<RuleFailure> invalid_cid_to_gid_maps_pdfa2;
  std::vector<RuleFailure> unembedded_cmaps;
  std::vector<RuleFailure> unembedded_predefined_cmaps;
  std::vector<RuleFailure> invalid_cmap_wmodes;
  std::vector<RuleFailure> invalid_cmap_cids;
  std::vector<RuleFailure> invalid_cmap_references;
  std::vector<RuleFailure> oversized_cmap_cids;
  std::vector<RuleFailure> invalid_type1_subset_charsets;
  // The same without the findings of a missing /CharSet: PDF/A-2 and
  // PDF/A-3 make /CharSet optional (a present one must be complete), as
  // they make /CIDSet optional.
  std::vector<RuleFailure> invalid_type1_subset_charsets_pdfa2;
  std::vector<RuleFailure> invalid_type1_charsets_pdfua1;
  std::vector<RuleFailure> invalid_cid_subset_cidsets;
  std::vector<RuleFailure> invalid_cid_subset_cidsets_pdfua1;
  std::vector<RuleFailure> missing_cid_subset_cidsets;
  std::vector<RuleFailure> invalid_nonsymbolic_truetype_encodings;
  std::vector<RuleFailure> invalid_nonsymbolic_truetype_encodings_pdfa2;
  std::vector<RuleFailure> invalid_nonsymbolic_truetype_encodings_pdfua1;
  std::vector<RuleFailure> invalid_nonsymbolic_truetype_cmaps;
  std::vector<RuleFailure> invalid_symbolic_truetype_encodings;
  std::vector<RuleFailure> invalid_symbolic_truetype_cmaps;
  std::vector<RuleFailure> invalid_symbolic_truetype_cmaps_pdfa2;
  std::vector<RuleFailure> invalid_unicode_mappings;
  std::vector<RuleFailure> unicode_mapping_type3_exemptions;
  std::vector<RuleFailure> invalid_unicode_values;
  std::vector<RuleFailure> invalid_unicode_values_pdfua1;
  std::vector<RuleFailure> unicode_pua_without_actual_text;
  std::vector<RuleFailure> notdef_glyphs;
  std::vector<RuleFailure> notdef_glyphs_pdfua1;
  std::vector<RuleFailure> missing_truetype_glyphs;
  std::vector<RuleFailure> missing_type1_glyphs;
  std::vector<RuleFailure> inconsistent_truetype_widths;
  std::vector<RuleFailure> excessive_graphics_state_nesting;

  friend bool operator==(const FontEmbeddingSummary&, const FontEmbeddingSummary&) = default;
};

namespace font_embedding {

Result<FontEmbeddingSummary> inspect(const InspectionContext& context, const ContentExecutionSummary& content,
                                     InspectionNeed font_details);

// Stable sort by object (absent first, then number, then generation), then
// by description.
void sort_findings(std::vector<RuleFailure>& findings);

// The findings of `invalid_unicode_mappings` that no Type 3 exemption with the
// same description and object covers.
std::vector<RuleFailure> unexempted_unicode_mappings(const FontEmbeddingSummary& summary);


// The font dictionary, CMap, subset, TrueType, glyph and nesting rules of the
// PDF/A profiles, in reporting order.
void validate_font_dictionaries(ValidationProfile profile, const FontEmbeddingSummary& summary,
                                ValidationFailures& failures);
// PDFA1B-FONT-EMBEDDING-001.
void validate_font_embedding(ValidationProfile profile, const FontEmbeddingSummary& summary,
                             ValidationFailures& failures);

}  // namespace font_embedding

}  // namespace vellox
