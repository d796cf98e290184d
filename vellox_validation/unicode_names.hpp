#pragma once
// Glyph names and Unicode values.

#include "vellox_validation/error.hpp"
#include "vellox_validation/model/model.hpp"

namespace vellox {

struct UnicodeNameSummary {};

namespace unicode_names {

Result<UnicodeNameSummary> inspect(const InspectionContext& context, InspectionNeed need);

}  // namespace unicode_names

}  // namespace vellox
