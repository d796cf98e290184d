#include "vellox_validation/fonts/unicode_names.hpp"

namespace vellox::unicode_names {

Result<UnicodeNameSummary> inspect(const InspectionContext& context, InspectionNeed need) {
  (void)context;
  (void)need;
  return UnicodeNameSummary{};
}

}  // namespace vellox::unicode_names
