#include "vellox_validation/interactive/annotations.hpp"

#include "vellox_validation/core/findings.hpp"

namespace vellox {

namespace annotations {

Result<AnnotationSummary> inspect(const InspectionContext& context, bool catalog_contains_lang,
                                  InspectionNeed need) {
  (void)context;
  (void)catalog_contains_lang;
  (void)need;
  return AnnotationSummary{};
}


void validate_annotations(const std::optional<std::string>& output_color_space, ValidationProfile profile,
                          const AnnotationSummary& summary, ValidationFailures& failures) {
  if (!profile.is_pdfa()) return;
  const bool pdfa_1 = profile.is_pdfa_1();
  aggregate_failures(pdfa_1 ? summary.invalid_subtypes : summary.invalid_subtypes_pdfa2,
                     "PDFA1B-ANNOTATION-SUBTYPE-001", failures);
  if (pdfa_1) aggregate_failures(summary.invalid_opacities, "PDFA1B-ANNOTATION-OPACITY-001", failures);
  aggregate_failures(pdfa_1 ? summary.invalid_flags : summary.invalid_flags_pdfa2, "PDFA1B-ANNOTATION-FLAGS-001",
                     failures);
  if (!pdfa_1) {
    aggregate_failures(summary.missing_flags_pdfa2, "PDFA1B-ANNOTATION-FLAGS-PRESENT-001", failures);
    aggregate_failures(summary.missing_appearances_pdfa2, "PDFA1B-ANNOTATION-AP-REQUIRED-001", failures);
  }
  aggregate_failures(summary.invalid_appearance_entries, "PDFA1B-ANNOTATION-AP-ENTRIES-001", failures);
  aggregate_failures(summary.invalid_button_appearances, "PDFA1B-WIDGET-BUTTON-APPEARANCE-001", failures);
  aggregate_failures(summary.invalid_other_appearances, "PDFA1B-ANNOTATION-NORMAL-APPEARANCE-001", failures);
  // PDF/A-1 permits annotation colours (/C, /IC are RGB values) only with an
  // RGB output intent (ISO 19005-1 6.5.3).
  if (pdfa_1 && output_color_space != "RGB ") {
    aggregate_failures(summary.color_uses, "PDFA1B-ANNOTATION-COLOR-001", failures);
  }
}

}  // namespace annotations

}  // namespace vellox
