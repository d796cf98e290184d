#pragma once
// AcroForm fields, widgets and XFA.

#include "vellox_validation/error.hpp"
#include "vellox_validation/model/model.hpp"

namespace vellox {

struct FormSummary {};

namespace forms {

Result<FormSummary> inspect(const InspectionContext& context, InspectionNeed need);

}  // namespace forms

}  // namespace vellox
