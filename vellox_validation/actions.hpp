#pragma once
// Actions and outlines.

#include "vellox_validation/error.hpp"
#include "vellox_validation/model/model.hpp"

namespace vellox {

struct ActionSummary {};

namespace actions {

Result<ActionSummary> inspect(const InspectionContext& context, InspectionNeed need);

}  // namespace actions

}  // namespace vellox
