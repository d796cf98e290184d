/*
 * Turns the facts gathered into a `DocumentFeatureSummary` into conformance failures. `inspect`
 * fills a fresh summary through the structure inspection, and each `validate_*` function then
 * reads only that summary and pushes failures under fixed rule ids. Every failure is located at
 * the most specific object recorded, falling back to the catalog's id. The validators share no
 * state and can run in any order once the summary exists.
 */
#include "vellox_validation/structure/document_features.hpp"

#include "vellox_validation/core/findings.hpp"
#include "vellox_validation/structure/structure_tree.hpp"

namespace vellox {

namespace document_features {

Result<DocumentFeatureSummary> inspect(const InspectionContext& context, FeatureDemand demand) {
  DocumentFeatureSummary summary;
  // If the structure inspection fails, only its error is returned; a partly filled summary never
  // reaches the validators.
  if (auto structure = inspect_structure(context, demand, summary); !structure) return std::unexpected(structure.error());
  return summary;
}


namespace {


// Falls back to the catalog's id when no MarkInfo object id was recorded. Both may be empty,
// giving a failure with no location.
std::optional<PdfObjectId> mark_info_location(const DocumentFeatureSummary& summary) {
  return summary.mark_info_object_id ? summary.mark_info_object_id : summary.catalog_id;
}

std::optional<PdfObjectId> struct_tree_location(const DocumentFeatureSummary& summary) {
  return summary.struct_tree_root_object_id ? summary.struct_tree_root_object_id : summary.catalog_id;
}

constexpr std::string_view struct_tree_root_message =
    "the document catalog must contain a StructTreeRoot entry describing the logical structure hierarchy";

}  // namespace

void validate_viewer_preferences(const DocumentFeatureSummary& summary, ValidationFailures& failures) {
  // ISO 14289-1 7.1: the window title must show the document title.
  if (summary.viewer_preferences_is_dictionary && summary.display_doc_title == true) return;
  failures.push_conformance("PDFUA1-VIEWER-PREFERENCES-001",
                   "the document catalog ViewerPreferences dictionary must contain boolean /DisplayDocTitle true",
                   summary.viewer_preferences_object_id ? summary.viewer_preferences_object_id : summary.catalog_id);
}

void validate_mark_info(const DocumentFeatureSummary& summary, ValidationFailures& failures,
                        std::string_view rule_id) {
  if (summary.mark_info_is_dictionary && summary.marked == true) return;
  failures.push_conformance(rule_id, "the document catalog MarkInfo dictionary must contain boolean /Marked true",
                   mark_info_location(summary));
}

void validate_suspects(const DocumentFeatureSummary& summary, ValidationFailures& failures) {
  // Only an explicit true fails; an absent or false /Suspects passes.
  if (summary.suspects != true) return;
  failures.push_conformance("PDFUA1-SUSPECTS-001",
                   "the document catalog MarkInfo dictionary must not contain boolean /Suspects true",
                   mark_info_location(summary));
}

void validate_struct_tree_root_presence(const DocumentFeatureSummary& summary, ValidationFailures& failures) {
  if (summary.struct_tree_root_present) return;
  failures.push_conformance("PDFUA1-STRUCT-TREE-ROOT-001", std::string(struct_tree_root_message), struct_tree_location(summary));
}

void validate_structure_tree(ValidationProfile profile, const DocumentFeatureSummary& summary,
                             ValidationFailures& failures) {
  const bool pdfua = profile.is_pdfua();
  // Only non-PDF/UA profiles check the root here, and they require it to be both present and
  // valid. PDF/UA checks bare presence in `validate_struct_tree_root_presence`.
  if (!pdfua && !(summary.struct_tree_root_present && summary.struct_tree_root_valid)) {
    failures.push_conformance("PDFA1A-STRUCT-TREE-ROOT-001", std::string(struct_tree_root_message), struct_tree_location(summary));
  }
  // All three role-map rules share this location. Each rule id takes its PDFUA1 or PDFA1A prefix
  // from the profile.
  const auto location = struct_tree_location(summary);
  if (summary.struct_tree_role_map_has_cycle) {
    failures.push_conformance(pdfua ? "PDFUA1-STRUCT-TREE-ROLE-MAP-CYCLE-001" : "PDFA1A-STRUCT-TREE-ROLE-MAP-CYCLE-001",
                     "the StructTreeRoot RoleMap must not contain a circular mapping", location);
  }
  if (summary.struct_tree_has_unmapped_type) {
    failures.push_conformance(pdfua ? "PDFUA1-STRUCT-TREE-ROLE-MAP-001" : "PDFA1A-STRUCT-TREE-ROLE-MAP-001",
                     "every non-standard structure type must resolve through RoleMap to a standard structure type",
                     location);
  }
  if (summary.struct_tree_role_map_has_standard_remap) {
    failures.push_conformance(
                     pdfua ? "PDFUA1-STRUCT-TREE-ROLE-MAP-STANDARD-001" : "PDFA1A-STRUCT-TREE-ROLE-MAP-STANDARD-001",
                     "a standard structure type must not be remapped", location);
  }
}

}  // namespace document_features

}  // namespace vellox
