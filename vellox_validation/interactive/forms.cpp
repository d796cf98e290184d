#include "vellox_validation/interactive/forms.hpp"

#include "vellox_validation/core/findings.hpp"

namespace vellox {

namespace forms {

Result<FormSummary> inspect(const InspectionContext& context, InspectionNeed need) {
  (void)context;
  (void)need;
  return FormSummary{};
}


void validate_forms(const FormSummary& summary, ValidationFailures& failures) {
  aggregate_failures(summary.invalid_need_appearances, "PDFA1B-ACROFORM-NEED-APPEARANCES-001", failures);
  aggregate_failures(summary.widgets_without_appearances, "PDFA1B-WIDGET-APPEARANCE-001", failures);
}

}  // namespace forms

}  // namespace vellox
