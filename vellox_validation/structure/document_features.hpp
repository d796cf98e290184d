#pragma once
// The structure tree, tables and catalog-level document features.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/model/inspection_context.hpp"
#include "vellox_validation/core/findings.hpp"

namespace vellox {

// The document-feature checks a profile needs, as a 16-bit set.
struct FeatureDemand {
  // Role map, structure walk, unmapped types, marked-content identifiers.
  static constexpr std::uint16_t structure_walk = 0x0001;
  // Resolved standard types, alternate-text language, element rules.
  static constexpr std::uint16_t structure_elements = 0x0002;
  // Set for PDF/A-2 and PDF/A-3 with the catalog features; no check reads it,
  // but it stays part of the mask's published value.
  static constexpr std::uint16_t unused_pdfa23 = 0x0004;
  static constexpr std::uint16_t language_pdfa = 0x0008;
  static constexpr std::uint16_t language_pdfua1 = 0x0010;
  static constexpr std::uint16_t optional_content = 0x0020;
  static constexpr std::uint16_t optional_content_pdfa2 = 0x0040;
  static constexpr std::uint16_t embedded_files_pdfa1 = 0x0080;
  static constexpr std::uint16_t file_specs_pdfua1 = 0x0100;
  static constexpr std::uint16_t embedded_file_specs = 0x0200;
  static constexpr std::uint16_t catalog_features_pdfa2 = 0x0400;
  static constexpr std::uint16_t embedded_files_pdfa2 = 0x0800;
  static constexpr std::uint16_t associated_files_pdfa3 = 0x1000;

  std::uint16_t bits = 0;

  static constexpr FeatureDemand for_profile(ValidationProfile profile) {
    std::uint16_t bits = 0;
    if (profile.is_pdfua()) bits |= structure_walk | language_pdfua1;
    if (profile.requires_tagged_structure()) bits |= structure_walk | structure_elements | language_pdfa;
    if (profile.is_pdfua()) bits |= structure_elements | optional_content | file_specs_pdfua1 | embedded_file_specs;
    if (profile.is_pdfa_2_or_3()) {
      bits |= unused_pdfa23 | optional_content | optional_content_pdfa2 | embedded_file_specs |
              catalog_features_pdfa2;
    }
    if (profile.is_pdfa_1()) bits |= embedded_files_pdfa1;
    if (profile.is_pdfa_2()) bits |= embedded_files_pdfa2;
    if (profile.is_pdfa_3()) bits |= associated_files_pdfa3;
    return FeatureDemand{bits};
  }
  constexpr bool contains(std::uint16_t bit) const { return (bits & bit) != 0; }
  // The table findings feed PDF/UA-1 rules only, so the grid checks (and
  // their limit errors) run only with the element rules of PDF/UA-1, the one
  // mask that carries the PDF/UA-1 language bit with them.
  constexpr bool reads_table_rules() const { return contains(structure_elements) && contains(language_pdfua1); }
  friend constexpr bool operator==(FeatureDemand, FeatureDemand) = default;
};

// The StructTreeRoot's /RoleMap: name -> name, with the two facts the
// PDF/UA and level-A rules need.
struct RoleMapSummary {
  std::map<std::string, std::string> mappings;
  bool has_cycle = false;
  bool has_standard_remap = false;

  friend bool operator==(const RoleMapSummary&, const RoleMapSummary&) = default;
};

// What the structure walk finds: element and table findings (one per
// offending element, carrying its object when indirect), heading and note
// bookkeeping, alternate-text and /Lang findings, and the facts the content
// executor and the glyph-name rule use.
struct StructureFindings {
  std::vector<RuleFailure> structure_elements_missing_parent;
  std::vector<RuleFailure> form_elements_without_role_with_invalid_children;
  std::vector<RuleFailure> toci_elements_not_contained_in_toc;
  std::vector<RuleFailure> tr_elements_not_contained_in_table_section;
  std::vector<RuleFailure> li_elements_not_contained_in_list;
  std::vector<RuleFailure> lbody_elements_not_contained_in_li;
  std::vector<RuleFailure> thead_elements_not_contained_in_table;
  std::vector<RuleFailure> tbody_elements_not_contained_in_table;
  std::vector<RuleFailure> tfoot_elements_not_contained_in_table;
  std::vector<RuleFailure> th_elements_not_contained_in_tr;
  std::vector<RuleFailure> td_elements_not_contained_in_tr;
  std::vector<RuleFailure> tr_elements_with_invalid_children;
  std::vector<RuleFailure> toc_elements_with_invalid_children;
  std::vector<RuleFailure> toc_elements_with_caption_not_first;
  std::vector<RuleFailure> list_elements_with_caption_not_first;
  std::vector<RuleFailure> list_elements_with_invalid_children;
  std::vector<RuleFailure> list_items_with_invalid_children;
  // Tables.
  std::vector<RuleFailure> table_elements_with_invalid_children;
  std::vector<RuleFailure> thead_elements_with_invalid_children;
  std::vector<RuleFailure> tbody_elements_with_invalid_children;
  std::vector<RuleFailure> tfoot_elements_with_invalid_children;
  std::vector<RuleFailure> table_elements_with_multiple_captions;
  std::vector<RuleFailure> table_elements_with_caption_not_first_or_last;
  std::vector<RuleFailure> table_elements_with_multiple_theads;
  std::vector<RuleFailure> table_elements_with_multiple_tfoots;
  std::vector<RuleFailure> table_elements_with_tfoot_without_tbody;
  std::vector<RuleFailure> table_elements_with_thead_without_tbody;
  std::vector<RuleFailure> table_elements_with_unequal_column_row_spans;
  std::vector<RuleFailure> table_elements_with_unequal_row_column_spans;
  std::vector<RuleFailure> table_cells_with_intersections;
  std::vector<RuleFailure> table_cells_with_undetermined_headers;
  std::vector<RuleFailure> table_cells_with_undefined_headers;
  // Figures, formulas, notes, headings.
  std::vector<RuleFailure> figure_elements_missing_alternative_text;
  std::vector<RuleFailure> formula_elements_missing_alternative_text;
  std::vector<RuleFailure> note_elements_missing_id;
  std::vector<RuleFailure> note_elements_with_duplicate_id;
  std::map<std::string, std::optional<PdfObjectId>> note_id_owners;  // /ID -> first Note
  std::set<std::string> duplicate_note_ids;
  std::vector<RuleFailure> heading_elements_with_invalid_nesting;
  std::vector<RuleFailure> structure_elements_with_multiple_h_children;
  std::optional<std::uint8_t> last_heading_level;
  std::vector<RuleFailure> h_heading_elements;  // H elements, reported only when H1-H6 are used too
  bool uses_hn = false;
  std::vector<RuleFailure> heading_elements_with_h_in_presence_of_hn;
  // Language.
  std::vector<RuleFailure> actual_text_language_failures;
  std::vector<RuleFailure> alt_text_language_failures;
  std::vector<RuleFailure> expansion_text_language_failures;
  // Invalid /Lang of the catalog and structure elements, by the three grammars.
  std::vector<RuleFailure> language_failures;
  std::vector<RuleFailure> language_failures_pdfa23;
  std::vector<RuleFailure> language_failures_pdfua1;
  std::vector<RuleFailure> invalid_unicode_structure_types;
  // (page, MCID) pairs whose structure element provides a language.
  std::set<std::pair<PdfObjectId, std::int64_t>> tagged_text_language;
  std::set<std::string> structure_types;  // every /S name seen

  friend bool operator==(const StructureFindings&, const StructureFindings&) = default;
};

// The structure walk's output before it is copied into the document-feature
// summary.
struct StructureTreeSummary : StructureFindings {
  std::optional<PdfObjectId> root_object_id;
  bool present = false;
  bool valid = false;
  bool role_map_has_cycle = false;
  bool has_unmapped_type = false;
  bool role_map_has_standard_remap = false;

  friend bool operator==(const StructureTreeSummary&, const StructureTreeSummary&) = default;
};

struct DocumentFeatureSummary : StructureFindings {
  // Catalog tagging facts.
  std::optional<PdfObjectId> catalog_id;
  std::optional<PdfObjectId> mark_info_object_id;
  bool mark_info_is_dictionary = false;
  std::optional<bool> marked;
  std::optional<bool> suspects;
  // The catalog has a /Lang entry.
  bool catalog_contains_lang = false;
  std::optional<PdfObjectId> struct_tree_root_object_id;
  bool struct_tree_root_present = false;
  bool struct_tree_root_valid = false;
  bool struct_tree_role_map_has_cycle = false;
  bool struct_tree_has_unmapped_type = false;
  bool struct_tree_role_map_has_standard_remap = false;

  // Catalog-level features.
  bool contains_embedded_files_name = false;
  bool contains_optional_content = false;
  std::optional<PdfObjectId> viewer_preferences_object_id;
  bool viewer_preferences_is_dictionary = false;
  std::optional<bool> display_doc_title;
  std::vector<RuleFailure> file_specs_with_embedded_files;
  std::vector<RuleFailure> optional_content_missing_names;
  std::vector<RuleFailure> optional_content_as_entries;
  std::vector<RuleFailure> optional_content_duplicate_names;
  std::vector<RuleFailure> optional_content_invalid_orders;
  std::vector<RuleFailure> invalid_page_boundaries;
  std::vector<RuleFailure> pages_with_pres_steps;
  std::vector<RuleFailure> catalog_with_requirements;
  std::vector<RuleFailure> catalog_with_alternate_presentations;
  std::vector<RuleFailure> catalog_with_needs_rendering;
  std::vector<RuleFailure> permissions_with_invalid_keys;
  std::vector<RuleFailure> signature_refs_with_digest_keys;
  std::vector<RuleFailure> acro_forms_with_xfa;
  std::vector<RuleFailure> file_specs_missing_f_or_uf;
  std::vector<RuleFailure> file_specs_missing_or_empty_f_or_uf;
  std::vector<RuleFailure> embedded_files_not_pdfa;
  std::vector<RuleFailure> embedded_files_with_invalid_mime;
  std::vector<RuleFailure> file_specs_missing_af_relationship;
  std::vector<RuleFailure> file_specs_not_associated;

  friend bool operator==(const DocumentFeatureSummary&, const DocumentFeatureSummary&) = default;
};

namespace document_features {

Result<DocumentFeatureSummary> inspect(const InspectionContext& context, FeatureDemand demand);


// PDFUA1-VIEWER-PREFERENCES-001.
void validate_viewer_preferences(const DocumentFeatureSummary& summary, ValidationFailures& failures);
// The MarkInfo /Marked rule under `rule_id` (PDFA1A- or PDFUA1-TAGGED-DOCUMENT-001).
void validate_mark_info(const DocumentFeatureSummary& summary, ValidationFailures& failures, std::string_view rule_id);
// PDFUA1-SUSPECTS-001.
void validate_suspects(const DocumentFeatureSummary& summary, ValidationFailures& failures);
// PDFUA1-STRUCT-TREE-ROOT-001: the entry is present (whatever it resolves to).
void validate_struct_tree_root_presence(const DocumentFeatureSummary& summary, ValidationFailures& failures);
// Level A: STRUCT-TREE-ROOT (present and a dictionary), then the role-map
// cycle, unmapped-type and standard-remap rules. PDF/UA-1: the three
// role-map rules only (root presence is validate_struct_tree_root_presence).
void validate_structure_tree(ValidationProfile profile, const DocumentFeatureSummary& summary,
                             ValidationFailures& failures);

}  // namespace document_features

}  // namespace vellox
