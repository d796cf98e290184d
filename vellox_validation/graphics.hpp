#pragma once
// Graphics state and transparency.

#include "vellox_validation/content_support.hpp"
#include "vellox_validation/error.hpp"
#include "vellox_validation/model/model.hpp"

namespace vellox {

struct GraphicsSummary {};

namespace graphics {

Result<GraphicsSummary> inspect(const InspectionContext& context, const ContentExecutionSummary& content);

}  // namespace graphics

}  // namespace vellox
