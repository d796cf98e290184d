#pragma once
// Findings and reported failures, and the one copy of every helper that joins
// a rule's findings into the failure it reports.

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vellox_validation/core/limits.hpp"
#include "vellox_validation/core/object_id.hpp"

namespace vellox {

enum class FailureCategory : std::uint8_t { Metadata, Conformance };

// "Metadata" / "Conformance".
std::string_view to_display(FailureCategory category);
// "metadata" / "conformance".
std::string_view to_serialized(FailureCategory category);

// One finding inside a rule: a location context followed by a fixed detail,
// and the object concerned when it is indirect.
struct RuleFailure {
  std::string description;
  std::optional<PdfObjectId> object_id;

  friend bool operator==(const RuleFailure&, const RuleFailure&) = default;
};

struct ValidationFailure {
  std::string rule_id;
  std::string message;
  std::optional<PdfObjectId> object_id;
  FailureCategory category = FailureCategory::Conformance;

  friend bool operator==(const ValidationFailure&, const ValidationFailure&) = default;
};

// "[RULE] Category: message (object 12 0)".
std::string to_string(const ValidationFailure& failure);

ValidationFailure failure(std::string_view rule_id, std::string message, std::optional<PdfObjectId> object_id,
                          FailureCategory category);

// Appends `addition` to `total`, saturating at the largest value.
constexpr std::size_t saturating_add(std::size_t total, std::size_t addition) {
  return total > SIZE_MAX - addition ? SIZE_MAX : total + addition;
}

struct ValidationFailures {
  std::vector<ValidationFailure> entries;
  std::size_t failed_checks = 0;

  void push(ValidationFailure failure) { push_with_check_count(std::move(failure), 1); }
  void push_with_check_count(ValidationFailure failure, std::size_t count);
  // One Conformance failure counting one check.
  void push_conformance(std::string_view rule_id, std::string message,
                        std::optional<PdfObjectId> object_id = std::nullopt);
  bool is_empty() const { return entries.empty(); }
  void sort_by_key(const std::function<std::string_view(const ValidationFailure&)>& key);
};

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
// One failure for a non-empty list of offending objects, counting each one;
// the object identifier is kept when the list names a single object.
void aggregate_object_failures(std::span<const PdfObjectId> objects, std::string_view rule_id,
                               std::string_view message, ValidationFailures& failures);

// A finding list that every operator of a content stream may feed, kept
// compact: the first finding, how many there were, and whether all of them
// equal the first. It joins into the same failure as the full list.
class FindingTally {
 public:
  FindingTally() = default;
  FindingTally(std::initializer_list<RuleFailure> findings) {
    for (const RuleFailure& finding : findings) add(finding);
  }
  void add(std::string_view description, std::optional<PdfObjectId> object_id);
  void add(const RuleFailure& finding) { add(finding.description, finding.object_id); }
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  // Only when not empty.
  const RuleFailure& first() const { return first_; }
  bool uniform() const { return uniform_; }

  friend bool operator==(const FindingTally&, const FindingTally&) = default;

 private:
  RuleFailure first_;
  std::size_t count_ = 0;
  bool uniform_ = true;
};

// As aggregate_failures and aggregate_failures_with_location of the full
// list. (Templates, so that a braced empty list still means a span.)
void aggregate_tally_with_location(const FindingTally& findings, std::string_view rule_id,
                                   std::optional<std::string_view> location, ValidationFailures& failures);
template <std::same_as<FindingTally> Tally>
void aggregate_failures(const Tally& findings, std::string_view rule_id, ValidationFailures& failures) {
  aggregate_tally_with_location(findings, rule_id, std::nullopt, failures);
}
template <std::same_as<FindingTally> Tally>
void aggregate_failures_with_location(const Tally& findings, std::string_view rule_id,
                                      std::optional<std::string_view> location, ValidationFailures& failures) {
  aggregate_tally_with_location(findings, rule_id, location, failures);
}

// The lists one after the other, as one finding list.
template <class... Lists>
std::vector<RuleFailure> concatenated(const Lists&... lists) {
  std::vector<RuleFailure> all;
  all.reserve((lists.size() + ... + 0));
  (all.insert(all.end(), lists.begin(), lists.end()), ...);
  return all;
}

inline constexpr std::string_view location_direct_profile = "direct profile";
inline constexpr std::string_view location_direct_devicen_space = "direct DeviceN space";

}  // namespace vellox
