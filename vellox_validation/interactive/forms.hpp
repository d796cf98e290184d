#pragma once
// AcroForm fields, widgets and XFA.

#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/model/inspection_context.hpp"
#include "vellox_validation/core/findings.hpp"

namespace vellox {

struct FormSummary {
  std::vector<RuleFailure> invalid_need_appearances;
  std::vector<RuleFailure> widgets_without_appearances;
  std::vector<RuleFailure> widgets_missing_tu_or_alt;
  std::vector<RuleFailure> widgets_not_nested_in_form;
  std::vector<RuleFailure> tu_language_failures;
  std::vector<RuleFailure> dynamic_xfa_forms;

  friend bool operator==(const FormSummary&, const FormSummary&) = default;
};

namespace forms {

Result<FormSummary> inspect(const InspectionContext& context, InspectionNeed need);


// ACROFORM-NEED-APPEARANCES and WIDGET-APPEARANCE (every PDF/A profile).
void validate_forms(const FormSummary& summary, ValidationFailures& failures);

}  // namespace forms

}  // namespace vellox
