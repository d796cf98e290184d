/*
 * Turns a rule's findings into ValidationFailure entries in a ValidationFailures list. That list
 * counts failed checks separately from entries, so one entry can stand for many findings. The span
 * form and the FindingTally form yield the same entry: the first finding's description as message,
 * the object identifier only when every finding agrees, and an optional location label when the
 * first finding has no object. Check counts saturate at SIZE_MAX instead of wrapping.
 */
#include "vellox_validation/core/findings.hpp"

#include <algorithm>

#include "vellox_validation/core/format.hpp"

namespace vellox {

std::string_view to_display(FailureCategory category) {
  // Any category other than Metadata displays as Conformance.
  return category == FailureCategory::Metadata ? "Metadata" : "Conformance";
}

std::string_view to_serialized(FailureCategory category) {
  return category == FailureCategory::Metadata ? "metadata" : "conformance";
}

std::string to_string(const ValidationFailure& f) {
  std::string text = format("[{}] {}: {}", f.rule_id, to_display(f.category), f.message);
  if (f.object_id) text += format(" (object {} {})", f.object_id->object_number, f.object_id->generation);
  return text;
}

ValidationFailure failure(std::string_view rule_id, std::string message, std::optional<PdfObjectId> object_id,
                          FailureCategory category) {
  return ValidationFailure{std::string(rule_id), std::move(message), object_id, category};
}

// One entry is appended but count checks are added, saturating so a huge count cannot wrap
// failed_checks.
void ValidationFailures::push_with_check_count(ValidationFailure failure, std::size_t count) {
  failed_checks = saturating_add(failed_checks, count);
  entries.push_back(std::move(failure));
}

void ValidationFailures::push_conformance(std::string_view rule_id, std::string message,
                                          std::optional<PdfObjectId> object_id) {
  push(failure(rule_id, std::move(message), object_id, FailureCategory::Conformance));
}

void ValidationFailures::sort_by_key(const std::function<std::string_view(const ValidationFailure&)>& key) {
  // stable_sort keeps entries with equal keys in the order they were pushed.
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const ValidationFailure& a, const ValidationFailure& b) { return key(a) < key(b); });
}

// Requires a non-empty span, since front() is read unconditionally; the scan stops at the first
// mismatch. Two findings with the same description on objects 5 0 and 7 0 give that description
// and no identifier.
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
  aggregate_failures_with_location(findings, rule_id, std::nullopt, failures);
}

void aggregate_failures_with_location(std::span<const RuleFailure> findings, std::string_view rule_id,
                                      std::optional<std::string_view> location, ValidationFailures& failures) {
  // An empty list adds neither an entry nor a check, and this guard also keeps joined_failure from
  // reading front() of an empty span.
  if (findings.empty()) return;
  auto [message, object_id] = joined_failure(findings);
  // The prefix depends on the first finding lacking an object, not on the joined result; location
  // "direct profile" and first description "X" give "direct profile: X".
  if (location && !findings.front().object_id) message = std::string(*location) + ": " + message;
  failures.push_with_check_count(failure(rule_id, std::move(message), object_id, FailureCategory::Conformance),
                                 findings.size());
}

void FindingTally::add(std::string_view description, std::optional<PdfObjectId> object_id) {
  // Only the first finding is stored; later ones just clear uniform_ on a mismatch, and once
  // cleared it never returns to true, so the tally stays constant-size however many operators feed
  // it.
  if (count_ == 0) {
    first_ = RuleFailure{std::string(description), object_id};
  } else if (uniform_ && (object_id != first_.object_id || description != first_.description)) {
    uniform_ = false;
  }
  count_ = saturating_add(count_, 1);
}

void aggregate_tally_with_location(const FindingTally& findings, std::string_view rule_id,
                                   std::optional<std::string_view> location, ValidationFailures& failures) {
  if (findings.empty()) return;
  // Uses the stored first finding and uniform flag, yielding the same entry
  // aggregate_failures_with_location would build from the full list.
  const RuleFailure& first = findings.first();
  std::string message = first.description;
  if (location && !first.object_id) message = std::string(*location) + ": " + message;
  failures.push_with_check_count(
      failure(rule_id, std::move(message), findings.uniform() ? first.object_id : std::nullopt,
              FailureCategory::Conformance),
      findings.size());
}

void aggregate_object_failures(std::span<const PdfObjectId> objects, std::string_view rule_id,
                               std::string_view message, ValidationFailures& failures) {
  if (objects.empty()) return;
  std::optional<PdfObjectId> id;
  // The identifier survives only for a single object; three objects give one entry without
  // identifier and add three failed checks.
  if (objects.size() == 1) id = objects.front();
  failures.push_with_check_count(failure(rule_id, std::string(message), id, FailureCategory::Conformance),
                                 objects.size());
}

}  // namespace vellox
