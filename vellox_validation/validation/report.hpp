#pragma once
// What a validation run returns: findings, reported failures, counts and the
// report with its text form.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vellox_validation/core/findings.hpp"
#include "vellox_validation/core/limits.hpp"
#include "vellox_validation/model/pdf_document.hpp"
#include "vellox_validation/core/object_id.hpp"

namespace vellox {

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

}  // namespace vellox
