/*
 * Turns collected action and embedded-file findings into rule failures for PDF/A profiles. Which
 * rules apply, and whether findings are merged under one rule, depends on whether the profile is
 * PDF/A-1.
 */
#include "vellox_validation/actions.hpp"

#include "vellox_validation/validation/collector.hpp"

namespace vellox {

namespace actions {

Result<ActionSummary> inspect(const InspectionContext& context, InspectionNeed need) {
  (void)context;
  (void)need;
  return ActionSummary{};
}

}  // namespace actions

// Non-PDF/A profiles add no failures. PDF/A-1 reports widget actions and widget additional actions
// under separate rules, while the later parts report both under the widget action rule.
void validate_actions(ValidationProfile profile, const ActionSummary& summary, ValidationFailures& failures) {
  if (!profile.is_pdfa()) return;
  const bool pdfa_1 = profile.is_pdfa_1();
  if (pdfa_1) {
    aggregate_failures(summary.widgets_with_actions, "PDFA1B-WIDGET-ACTION-001", failures);
    aggregate_failures(summary.widgets_with_additional_actions, "PDFA1B-WIDGET-ADDITIONAL-ACTIONS-001", failures);
  } else {
    std::vector<RuleFailure> widget_findings = summary.widgets_with_actions;
    widget_findings.insert(widget_findings.end(), summary.widgets_with_additional_actions.begin(),
                           summary.widgets_with_additional_actions.end());
    aggregate_failures(widget_findings, "PDFA1B-WIDGET-ACTION-001", failures);
  }
  // The list of invalid action types that is reported depends on the part, but it always goes
  // under the same rule id.
  aggregate_failures(pdfa_1 ? summary.invalid_action_types : summary.invalid_action_types_pdfa2,
                     "PDFA1B-ACTION-TYPE-001", failures);
  aggregate_failures(summary.invalid_named_actions, "PDFA1B-NAMED-ACTION-001", failures);
  aggregate_failures(summary.fields_with_additional_actions, "PDFA1B-FIELD-ADDITIONAL-ACTIONS-001", failures);
  aggregate_failures(summary.catalog_with_additional_actions, "PDFA1B-CATALOG-ADDITIONAL-ACTIONS-001", failures);
  // Page additional actions are reported only for PDF/A parts after the first.
  if (!pdfa_1) {
    aggregate_failures(summary.pages_with_additional_actions, "PDFA1B-PAGE-ADDITIONAL-ACTIONS-001", failures);
  }
}

void validate_file_specs(ValidationProfile profile, std::span<const RuleFailure> name_tree_findings,
                         std::span<const RuleFailure> action_findings, ValidationFailures& failures) {
  // Only PDF/A-1 forbids embedded files outright (ISO 19005-1 6.1.11).
  if (!profile.is_pdfa_1()) return;
  // Name-tree and action findings are merged so that both are reported under the one embedded-file
  // rule.
  std::vector<RuleFailure> findings(name_tree_findings.begin(), name_tree_findings.end());
  findings.insert(findings.end(), action_findings.begin(), action_findings.end());
  aggregate_failures(findings, "PDFA1B-FILE-SPEC-EMBEDDED-FILE-001", failures);
}

}  // namespace vellox
