/*
 * ICC-based colour inspection that ignores its inputs and always returns an empty IccBasedSummary.
 */
#include "vellox_validation/icc_based.hpp"

namespace vellox::icc_based {

Result<IccBasedSummary> inspect(const InspectionContext& context, const ContentExecutionSummary& content) {
  (void)context;
  (void)content;
  return IccBasedSummary{};
}

}  // namespace vellox::icc_based
