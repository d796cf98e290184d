/*
 * Declares the XObject summary type and the inspect entry point, which returns it wrapped in a
 * Result.
 */
#pragma once
// XObjects and images.

#include "vellox_validation/content_support.hpp"
#include "vellox_validation/error.hpp"
#include "vellox_validation/model/model.hpp"

namespace vellox {

// Has no fields, so every summary is the same.
struct XObjectSummary {};

namespace xobject {

Result<XObjectSummary> inspect(const InspectionContext& context, const ContentExecutionSummary& content,
                               InspectionNeed need);

}  // namespace xobject

}  // namespace vellox
