/*
 * Form inspection that ignores its inputs and always returns an empty FormSummary.
 */
#include "vellox_validation/forms.hpp"

namespace vellox::forms {

Result<FormSummary> inspect(const InspectionContext& context, InspectionNeed need) {
  (void)context;
  (void)need;
  return FormSummary{};
}

}  // namespace vellox::forms
