#pragma once
// Glyph names and Unicode values.

#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/model/inspection_context.hpp"
#include "vellox_validation/core/findings.hpp"

namespace vellox {

// Names in page resources that are not valid UTF-8.
struct UnicodeNameSummary {
  std::vector<RuleFailure> failures;

  friend bool operator==(const UnicodeNameSummary&, const UnicodeNameSummary&) = default;
};

namespace unicode_names {

Result<UnicodeNameSummary> inspect(const InspectionContext& context, InspectionNeed need);

}  // namespace unicode_names

}  // namespace vellox
