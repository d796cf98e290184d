#pragma once
// Turning the inspectors' summaries into the failures of one profile.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "vellox_validation/model/pdf_document.hpp"
#include "vellox_validation/validation/report.hpp"
#include "vellox_validation/validation/inspection.hpp"
#include "vellox_validation/validation/identification_rules.hpp"
#include "vellox_validation/validation/summary_rules.hpp"

namespace vellox {

// The rule sequence of `profile` over the summaries. `stage` is absent in an
// exhaustive run; in a lazy run it names the stage just completed.
ValidationFailures collect_validation_failures(const InspectionSummary& summary, const PdfDocument& document,
                                               ValidationProfile profile, ValidationMode mode,
                                               std::optional<InspectionStage> stage);

// The rules decided by the document facts and the header alone, in a lazy
// run (stopping at the first failure): what the lazy preflight asks.
ValidationFailures collect_document_level_failures(const syntax::HeaderSummary& header, const PdfDocument& document,
                                                   ValidationProfile profile);

}  // namespace vellox
