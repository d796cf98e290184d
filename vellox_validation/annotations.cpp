/*
 * Annotation inspection entry point, returning a default AnnotationSummary without reading the
 * context, language flag or need.
 */
#include "vellox_validation/annotations.hpp"

namespace vellox::annotations {

Result<AnnotationSummary> inspect(const InspectionContext& context, bool catalog_contains_lang,
                                  InspectionNeed need) {
  (void)context;
  (void)catalog_contains_lang;
  (void)need;
  return AnnotationSummary{};
}

}  // namespace vellox::annotations
