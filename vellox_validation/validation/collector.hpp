#pragma once
// Turning the inspectors' summaries into the failures of one profile.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "vellox_validation/model/pdf_document.hpp"
#include "vellox_validation/report.hpp"
#include "vellox_validation/validation/inspection.hpp"

namespace vellox {

// The rule sequence of `profile` over the summaries. `stage` is absent in an
// exhaustive run; in a lazy run it names the stage just completed.
ValidationFailures collect_validation_failures(const InspectionSummary& summary, const PdfDocument& document,
                                               ValidationProfile profile, ValidationMode mode,
                                               std::optional<InspectionStage> stage);

// The message (the first finding's description) and the object identifier
// (kept only when every finding has the first one's description and object).
std::pair<std::string, std::optional<PdfObjectId>> joined_failure(std::span<const RuleFailure> findings);

// One failure (category Conformance) for a non-empty list, counting every
// finding as a failed check.
void aggregate_failures(std::span<const RuleFailure> findings, std::string_view rule_id,
                        ValidationFailures& failures);
// As aggregate_failures; a first finding without object identifier gets the
// location label in front of its description.
void aggregate_failures_with_location(std::span<const RuleFailure> findings, std::string_view rule_id,
                                      std::optional<std::string_view> location, ValidationFailures& failures);

inline constexpr std::string_view location_direct_profile = "direct profile";
inline constexpr std::string_view location_direct_devicen_space = "direct DeviceN space";

}  // namespace vellox
