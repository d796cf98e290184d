#include "vellox_validation/document_features.hpp"

namespace vellox::document_features {

Result<DocumentFeatureSummary> inspect(const InspectionContext& context, FeatureDemand demand) {
  (void)context;
  (void)demand;
  return DocumentFeatureSummary{};
}

}  // namespace vellox::document_features
