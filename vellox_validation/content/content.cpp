#include "vellox_validation/content/content.hpp"

namespace vellox::content_support {

Result<ContentExecutionSummary> inspect(const InspectionContext& context) {
  (void)context;
  return ContentExecutionSummary{};
}

}  // namespace vellox::content_support
