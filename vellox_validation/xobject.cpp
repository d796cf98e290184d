/*
 * Ignores the context, content summary and need, and returns an empty XObjectSummary on every
 * call.
 */
#include "vellox_validation/xobject.hpp"

namespace vellox::xobject {

Result<XObjectSummary> inspect(const InspectionContext& context, const ContentExecutionSummary& content,
                               InspectionNeed need) {
  (void)context;
  (void)content;
  (void)need;
  return XObjectSummary{};
}

}  // namespace vellox::xobject
