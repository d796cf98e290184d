#include "vellox_validation/validation/collector.hpp"

namespace vellox {

std::pair<std::string, std::optional<PdfObjectId>> joined_failure(std::span<const RuleFailure> findings) {
  const RuleFailure& first = findings.front();
  bool uniform = true;
  for (const RuleFailure& f : findings) {
    if (f.description != first.description || f.object_id != first.object_id) {
      uniform = false;
      break;
    }
  }
  return {first.description, uniform ? first.object_id : std::nullopt};
}

void aggregate_failures(std::span<const RuleFailure> findings, std::string_view rule_id,
                        ValidationFailures& failures) {
  if (findings.empty()) return;
  auto [message, object_id] = joined_failure(findings);
  failures.push_with_check_count(failure(rule_id, std::move(message), object_id, FailureCategory::Conformance),
                                 findings.size());
}

void aggregate_failures_with_location(std::span<const RuleFailure> findings, std::string_view rule_id,
                                      std::optional<std::string_view> location, ValidationFailures& failures) {
  if (findings.empty()) return;
  const RuleFailure& first = findings.front();
  std::string message = location && !first.object_id ? std::string(*location) + ": " + first.description
                                                     : first.description;
  auto object_id = joined_failure(findings).second;
  failures.push_with_check_count(failure(rule_id, std::move(message), object_id, FailureCategory::Conformance),
                                 findings.size());
}

ValidationFailures collect_validation_failures(const InspectionSummary& summary, const PdfDocument& document,
                                               ValidationProfile profile, ValidationMode mode,
                                               std::optional<InspectionStage> stage) {
  (void)summary;
  (void)document;
  (void)profile;
  (void)mode;
  (void)stage;
  return {};
}

}  // namespace vellox
