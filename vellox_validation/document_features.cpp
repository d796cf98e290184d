/*
 * Turns a DocumentFeatureSummary into conformance failures for the selected profile. Each check
 * pushes at most one failure per rule through push_conformance, with a rule ID, a fixed message
 * and the object it concerns. Where the summary records no more specific object, the catalog's id
 * is used instead. The PDF/A catalog checks hand whole lists from the document summary and the
 * action summary to aggregate_failures, one rule ID per list.
 */
#include "vellox_validation/document_features.hpp"

#include "vellox_validation/actions.hpp"
#include "vellox_validation/validation/collector.hpp"

namespace vellox {

namespace document_features {

Result<DocumentFeatureSummary> inspect(const InspectionContext& context, FeatureDemand demand) {
  (void)context;
  (void)demand;
  return DocumentFeatureSummary{};
}

}  // namespace document_features

namespace {

// Every failure from this file goes out with the Conformance category.
void push_conformance(ValidationFailures& failures, std::string_view rule_id, std::string_view message,
                      std::optional<PdfObjectId> object_id) {
  failures.push(failure(rule_id, std::string(message), object_id, FailureCategory::Conformance));
}

// The MarkInfo dictionary's own id when known, otherwise the catalog's id, which may itself be
// empty.
std::optional<PdfObjectId> mark_info_location(const DocumentFeatureSummary& summary) {
  return summary.mark_info_object_id ? summary.mark_info_object_id : summary.catalog_id;
}

std::optional<PdfObjectId> struct_tree_location(const DocumentFeatureSummary& summary) {
  return summary.struct_tree_root_object_id ? summary.struct_tree_root_object_id : summary.catalog_id;
}

// Shared by the PDF/UA presence rule and the PDF/A-1a structure rule, which differ only in rule ID
// and condition.
constexpr std::string_view struct_tree_root_message =
    "the document catalog must contain a StructTreeRoot entry describing the logical structure hierarchy";

}  // namespace

void validate_viewer_preferences(const DocumentFeatureSummary& summary, ValidationFailures& failures) {
  // ISO 14289-1 7.1: the window title must show the document title.
  if (summary.viewer_preferences_is_dictionary && summary.display_doc_title == true) return;
  push_conformance(failures, "PDFUA1-VIEWER-PREFERENCES-001",
                   "the document catalog ViewerPreferences dictionary must contain boolean /DisplayDocTitle true",
                   summary.viewer_preferences_object_id ? summary.viewer_preferences_object_id : summary.catalog_id);
}

void validate_mark_info(const DocumentFeatureSummary& summary, ValidationFailures& failures,
                        std::string_view rule_id) {
  // The rule ID comes from the caller, so one check serves several profiles; it passes only for a
  // MarkInfo dictionary whose Marked equals true.
  if (summary.mark_info_is_dictionary && summary.marked == true) return;
  push_conformance(failures, rule_id, "the document catalog MarkInfo dictionary must contain boolean /Marked true",
                   mark_info_location(summary));
}

void validate_suspects(const DocumentFeatureSummary& summary, ValidationFailures& failures) {
  // Only Suspects equal to true is reported; an absent or false entry adds nothing.
  if (summary.suspects != true) return;
  push_conformance(failures, "PDFUA1-SUSPECTS-001",
                   "the document catalog MarkInfo dictionary must not contain boolean /Suspects true",
                   mark_info_location(summary));
}

void validate_struct_tree_root_presence(const DocumentFeatureSummary& summary, ValidationFailures& failures) {
  // Only presence counts here; validate_structure_tree also demands a valid root, but only for
  // non-PDF/UA profiles.
  if (summary.struct_tree_root_present) return;
  push_conformance(failures, "PDFUA1-STRUCT-TREE-ROOT-001", struct_tree_root_message, struct_tree_location(summary));
}

void validate_structure_tree(ValidationProfile profile, const DocumentFeatureSummary& summary,
                             ValidationFailures& failures) {
  const bool pdfua = profile.is_pdfua();
  // For PDF/UA the missing-root failure comes from validate_struct_tree_root_presence instead;
  // here a non-PDF/UA profile fails when the root is absent or was found invalid.
  if (!pdfua && !(summary.struct_tree_root_present && summary.struct_tree_root_valid)) {
    push_conformance(failures, "PDFA1A-STRUCT-TREE-ROOT-001", struct_tree_root_message, struct_tree_location(summary));
  }
  const auto location = struct_tree_location(summary);
  // The three RoleMap rules share one location and pick their ID prefix by profile; each flag
  // yields at most one failure, however many structure types are affected.
  if (summary.struct_tree_role_map_has_cycle) {
    push_conformance(failures, pdfua ? "PDFUA1-STRUCT-TREE-ROLE-MAP-CYCLE-001" : "PDFA1A-STRUCT-TREE-ROLE-MAP-CYCLE-001",
                     "the StructTreeRoot RoleMap must not contain a circular mapping", location);
  }
  if (summary.struct_tree_has_unmapped_type) {
    push_conformance(failures, pdfua ? "PDFUA1-STRUCT-TREE-ROLE-MAP-001" : "PDFA1A-STRUCT-TREE-ROLE-MAP-001",
                     "every non-standard structure type must resolve through RoleMap to a standard structure type",
                     location);
  }
  if (summary.struct_tree_role_map_has_standard_remap) {
    push_conformance(failures,
                     pdfua ? "PDFUA1-STRUCT-TREE-ROLE-MAP-STANDARD-001" : "PDFA1A-STRUCT-TREE-ROLE-MAP-STANDARD-001",
                     "a standard structure type must not be remapped", location);
  }
}

void validate_document_features(ValidationProfile profile, const DocumentFeatureSummary& summary,
                                const ActionSummary& actions, ValidationFailures& failures) {
  if (!profile.is_pdfa()) return;
  // PDF/A-1 gets only these two catalog checks and returns before the list-based rules below,
  // which therefore apply to every other PDF/A part.
  if (profile.is_pdfa_1()) {
    // PDF/A-1 forbids embedded files and optional content (ISO 19005-1 6.1.11, 6.1.13).
    if (summary.contains_embedded_files_name) {
      push_conformance(failures, "PDFA1B-NAMES-EMBEDDED-FILES-001",
                       "the catalog Names dictionary contains an EmbeddedFiles entry", summary.catalog_id);
    }
    if (summary.contains_optional_content) {
      push_conformance(failures, "PDFA1B-OPTIONAL-CONTENT-001", "the document catalog contains an OCProperties entry",
                       summary.catalog_id);
    }
    return;
  }
  aggregate_failures(summary.invalid_page_boundaries, "PDFA1B-PAGE-BOUNDARY-001", failures);
  aggregate_failures(summary.pages_with_pres_steps, "PDFA1B-PRES-STEPS-001", failures);
  aggregate_failures(summary.catalog_with_requirements, "PDFA1B-CATALOG-REQUIREMENTS-001", failures);
  aggregate_failures(summary.catalog_with_alternate_presentations, "PDFA1B-ALTERNATE-PRESENTATIONS-001", failures);
  aggregate_failures(summary.catalog_with_needs_rendering, "PDFA1B-CATALOG-NEEDS-RENDERING-001", failures);
  aggregate_failures(summary.permissions_with_invalid_keys, "PDFA1B-PERMS-ENTRIES-001", failures);
  aggregate_failures(summary.acro_forms_with_xfa, "PDFA1B-ACROFORM-XFA-001", failures);
  aggregate_failures(summary.optional_content_missing_names, "PDFA1B-OPTIONAL-CONTENT-NAME-001", failures);
  aggregate_failures(summary.optional_content_duplicate_names, "PDFA1B-OPTIONAL-CONTENT-DUPLICATE-NAME-001",
                     failures);
  aggregate_failures(summary.optional_content_invalid_orders, "PDFA1B-OPTIONAL-CONTENT-ORDER-001", failures);
  aggregate_failures(summary.optional_content_as_entries, "PDFA1B-OPTIONAL-CONTENT-AS-001", failures);
  aggregate_failures(summary.signature_refs_with_digest_keys, "PDFA1B-SIGNATURE-REFERENCE-001", failures);
  aggregate_failures(summary.file_specs_missing_f_or_uf, "PDFA1B-FILE-SPEC-F-AND-UF-001", failures);
  // File specifications found in actions are reported under the same rule as those found by the
  // document scan, so both lists feed one rule ID.
  aggregate_failures(actions.file_specs_missing_f_or_uf, "PDFA1B-FILE-SPEC-F-AND-UF-001", failures);
  // The embedded-file conformance check applies only to PDF/A-2; the MIME type, AFRelationship and
  // association checks apply only to PDF/A-3.
  if (profile.is_pdfa_2()) {
    aggregate_failures(summary.embedded_files_not_pdfa, "PDFA1B-EMBEDDED-FILE-PDFA-001", failures);
  }
  if (profile.is_pdfa_3()) {
    aggregate_failures(summary.embedded_files_with_invalid_mime, "PDFA1B-EMBEDDED-FILE-MIME-001", failures);
    aggregate_failures(summary.file_specs_missing_af_relationship, "PDFA1B-FILE-SPEC-AF-RELATIONSHIP-001", failures);
    aggregate_failures(summary.file_specs_not_associated, "PDFA1B-FILE-SPEC-ASSOCIATION-001", failures);
  }
}

}  // namespace vellox
