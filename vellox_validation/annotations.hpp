/*
 * Declares the annotation summary type and the inspection call that builds it from a context, a
 * catalog language flag and a need.
 */
#pragma once
// Annotations.

#include "vellox_validation/error.hpp"
#include "vellox_validation/model/model.hpp"

namespace vellox {

struct AnnotationSummary {};

namespace annotations {

Result<AnnotationSummary> inspect(const InspectionContext& context, bool catalog_contains_lang,
                                  InspectionNeed need);

}  // namespace annotations

}  // namespace vellox
