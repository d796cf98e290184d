#pragma once
// Colour spaces, ICC profiles and output intents.

#include "vellox_validation/content_support.hpp"
#include "vellox_validation/error.hpp"
#include "vellox_validation/model/model.hpp"

namespace vellox {

struct IccBasedSummary {};

namespace icc_based {

Result<IccBasedSummary> inspect(const InspectionContext& context, const ContentExecutionSummary& content);

}  // namespace icc_based

}  // namespace vellox
