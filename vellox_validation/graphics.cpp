#include "vellox_validation/graphics.hpp"

namespace vellox::graphics {

Result<GraphicsSummary> inspect(const InspectionContext& context, const ContentExecutionSummary& content) {
  (void)context;
  (void)content;
  return GraphicsSummary{};
}

}  // namespace vellox::graphics
