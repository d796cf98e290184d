#include "vellox_validation/actions.hpp"

namespace vellox::actions {

Result<ActionSummary> inspect(const InspectionContext& context, InspectionNeed need) {
  (void)context;
  (void)need;
  return ActionSummary{};
}

}  // namespace vellox::actions
