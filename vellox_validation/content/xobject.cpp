#include "vellox_validation/content/xobject.hpp"

#include "vellox_validation/core/findings.hpp"

namespace vellox {

namespace xobject {

Result<XObjectSummary> inspect(const InspectionContext& context, const ContentExecutionSummary& content,
                               InspectionNeed need) {
  (void)context;
  (void)content;
  (void)need;
  return XObjectSummary{};
}



void validate_xobjects(ValidationProfile profile, const XObjectSummary& summary, ValidationFailures& failures) {
  if (!profile.is_pdfa()) return;
  const bool pdfa_1 = profile.is_pdfa_1();
  if (pdfa_1) {
    aggregate_failures(summary.form_opi, "PDFA1B-XOBJECT-OPI-001", failures);
    aggregate_failures(summary.form_postscript, "PDFA1B-FORM-POSTSCRIPT-001", failures);
  } else {
    // PDF/A-2 and PDF/A-3 treat OPI in a form like PostScript.
    aggregate_failures(concatenated(summary.form_opi, summary.form_postscript), "PDFA1B-FORM-POSTSCRIPT-001",
                       failures);
  }
  aggregate_failures_with_location(summary.image_alternates, "PDFA1B-IMAGE-ALTERNATES-001", std::nullopt, failures);
  aggregate_failures_with_location(summary.image_opi, "PDFA1B-XOBJECT-OPI-001", std::nullopt, failures);
  aggregate_failures_with_location(summary.image_interpolate, "PDFA1B-IMAGE-INTERPOLATE-001", std::nullopt, failures);
  aggregate_failures_with_location(pdfa_1 ? summary.image_bits_per_component : summary.image_bits_per_component_pdfa2,
                                   "PDFA1B-IMAGE-BPC-001", std::nullopt, failures);
  aggregate_failures_with_location(summary.mask_bits_per_component, "PDFA1B-IMAGE-MASK-BPC-001", std::nullopt,
                                   failures);
  aggregate_failures_with_location(summary.form_reference, "PDFA1B-FORM-REFERENCE-001", std::nullopt, failures);
  aggregate_failures_with_location(summary.postscript_xobject, "PDFA1B-XOBJECT-POSTSCRIPT-001", std::nullopt,
                                   failures);
  if (pdfa_1) return;
  constexpr std::string_view jpeg2000_rules[] = {
      "PDFA1B-JPEG2000-CHANNELS-001", "PDFA1B-JPEG2000-COLOR-SPECS-001", "PDFA1B-JPEG2000-COLOR-METHOD-001",
      "PDFA1B-JPEG2000-COLOR-SPACE-001", "PDFA1B-JPEG2000-BIT-DEPTH-001"};
  for (std::size_t i = 0; i < summary.jpeg2000_failures.size(); ++i) {
    aggregate_failures(summary.jpeg2000_failures[i], jpeg2000_rules[i], failures);
  }
}

}  // namespace xobject

}  // namespace vellox
