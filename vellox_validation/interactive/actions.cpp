#include "vellox_validation/interactive/actions.hpp"

#include "vellox_validation/core/findings.hpp"

namespace vellox {

namespace actions {

Result<ActionSummary> inspect(const InspectionContext& context, InspectionNeed need) {
  (void)context;
  (void)need;
  return ActionSummary{};
}


void validate_actions(ValidationProfile profile, const ActionSummary& summary, ValidationFailures& failures) {
  if (!profile.is_pdfa()) return;
  const bool pdfa_1 = profile.is_pdfa_1();
  if (pdfa_1) {
    aggregate_failures(summary.widgets_with_actions, "PDFA1B-WIDGET-ACTION-001", failures);
    aggregate_failures(summary.widgets_with_additional_actions, "PDFA1B-WIDGET-ADDITIONAL-ACTIONS-001", failures);
  } else {
    aggregate_failures(concatenated(summary.widgets_with_actions, summary.widgets_with_additional_actions),
                       "PDFA1B-WIDGET-ACTION-001", failures);
  }
  aggregate_failures(pdfa_1 ? summary.invalid_action_types : summary.invalid_action_types_pdfa2,
                     "PDFA1B-ACTION-TYPE-001", failures);
  aggregate_failures(summary.invalid_named_actions, "PDFA1B-NAMED-ACTION-001", failures);
  aggregate_failures(summary.fields_with_additional_actions, "PDFA1B-FIELD-ADDITIONAL-ACTIONS-001", failures);
  aggregate_failures(summary.catalog_with_additional_actions, "PDFA1B-CATALOG-ADDITIONAL-ACTIONS-001", failures);
  if (!pdfa_1) {
    aggregate_failures(summary.pages_with_additional_actions, "PDFA1B-PAGE-ADDITIONAL-ACTIONS-001", failures);
  }
}

void validate_file_specs(ValidationProfile profile, std::span<const RuleFailure> name_tree_findings,
                         std::span<const RuleFailure> action_findings, ValidationFailures& failures) {
  // Only PDF/A-1 forbids embedded files outright (ISO 19005-1 6.1.11).
  if (!profile.is_pdfa_1()) return;
  aggregate_failures(concatenated(name_tree_findings, action_findings), "PDFA1B-FILE-SPEC-EMBEDDED-FILE-001", failures);
}

}  // namespace actions

}  // namespace vellox
