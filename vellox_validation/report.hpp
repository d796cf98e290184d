#pragma once
// What a validation run returns: findings, reported failures, counts and the
// report with its text form.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vellox_validation/limits.hpp"
#include "vellox_validation/model/pdf_document.hpp"
#include "vellox_validation/object_id.hpp"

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

struct ValidationFailures {
  std::vector<ValidationFailure> entries;
  std::size_t failed_checks = 0;

  void push(ValidationFailure failure) { push_with_check_count(std::move(failure), 1); }
  void push_with_check_count(ValidationFailure failure, std::size_t count);
  bool is_empty() const { return entries.empty(); }
  void sort_by_key(const std::function<std::string_view(const ValidationFailure&)>& key);
};

struct ValidationCounts {
  std::size_t total = 0;
  std::size_t passed = 0;
  std::size_t failed = 0;
  friend bool operator==(const ValidationCounts&, const ValidationCounts&) = default;
};

struct ValidationCheckCounts {
  std::size_t failed = 0;
  friend bool operator==(const ValidationCheckCounts&, const ValidationCheckCounts&) = default;
};

struct ValidationReport {
  PdfDocument document;
  std::vector<ValidationFailure> failures;
  // The file path as given, as raw bytes.
  std::optional<std::string> source;
  ValidationCounts rules;
  ValidationCheckCounts checks;
  bool is_compliant = true;
  ValidationProfile profile = ValidationProfile::PdfA1b;

  ValidationReport with_source(std::string path) &&;
};

// The text form, one line feed after every line.
std::string to_string(const ValidationReport& report);

// PDF/A-1 prefixes become the profile's own for PDF/A-2 and PDF/A-3.
std::string remap_local_rule_id(std::string_view rule_id, ValidationProfile profile);

ValidationReport finish_report(ValidationFailures failures, PdfDocument document, ValidationProfile profile);

// Appends `addition` to `total`, saturating at the largest value.
constexpr std::size_t saturating_add(std::size_t total, std::size_t addition) {
  return total > SIZE_MAX - addition ? SIZE_MAX : total + addition;
}

}  // namespace vellox
