#pragma once
// Annotations.

#include <optional>
#include <string>
#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/model/inspection_context.hpp"
#include "vellox_validation/core/findings.hpp"

namespace vellox {

// Every annotation finding, whatever the profile. A description is
// "annotation {} on page {}" (zero-based index in /Annots, one-based page)
// followed by the detail text; the object is the annotation's when indirect.
struct AnnotationSummary {
  std::vector<RuleFailure> pages_missing_tabs;
  std::vector<RuleFailure> invalid_subtypes;        // PDF/A-1 subtype list
  std::vector<RuleFailure> invalid_subtypes_pdfa2;  // PDF/A-2/3 subtype list
  std::vector<RuleFailure> invalid_opacities;
  std::vector<RuleFailure> invalid_flags;
  std::vector<RuleFailure> invalid_flags_pdfa2;
  std::vector<RuleFailure> missing_flags_pdfa2;
  std::vector<RuleFailure> missing_appearances_pdfa2;
  std::vector<RuleFailure> color_uses;
  std::vector<RuleFailure> invalid_appearance_entries;
  std::vector<RuleFailure> invalid_button_appearances;
  std::vector<RuleFailure> invalid_other_appearances;
  std::vector<RuleFailure> annotations_not_nested_in_annot;
  std::vector<RuleFailure> links_not_nested_in_link;
  std::vector<RuleFailure> links_missing_contents;
  std::vector<RuleFailure> annotations_missing_contents_or_alt;
  std::vector<RuleFailure> trapnet_annotations;
  std::vector<RuleFailure> printer_mark_annotations;
  std::vector<RuleFailure> contents_language_failures;

  friend bool operator==(const AnnotationSummary&, const AnnotationSummary&) = default;
};

namespace annotations {

Result<AnnotationSummary> inspect(const InspectionContext& context, bool catalog_contains_lang,
                                  InspectionNeed need);


// The annotation rules of the PDF/A profiles, in reporting order.
// `output_color_space` is the PDF/A output intent's colour space.
void validate_annotations(const std::optional<std::string>& output_color_space, ValidationProfile profile,
                          const AnnotationSummary& summary, ValidationFailures& failures);

}  // namespace annotations

}  // namespace vellox
