/*
 * Turns collected failures into the final ValidationReport and renders the report as text.
 * finish_report rewrites PDF/A-1 rule prefixes for PDF/A-2 and PDF/A-3 profiles, sorts the
 * failures by rule id, and derives the rule counts from the number of distinct ids. to_string then
 * prints a fixed header followed by one line per failure.
 */
#include "vellox_validation/validation/report.hpp"

#include <algorithm>

#include "vellox_validation/core/format.hpp"

namespace vellox {

// Rvalue-qualified, so it is called on a temporary report: it moves the path in and moves the
// whole report out.
ValidationReport ValidationReport::with_source(std::string path) && {
  source = std::move(path);
  return std::move(*this);
}

std::string remap_local_rule_id(std::string_view rule_id, ValidationProfile profile) {
  std::string_view prefix;
  switch (profile) {
    case ValidationProfile::PdfA2b: prefix = "PDFA2B"; break;
    case ValidationProfile::PdfA2a: prefix = "PDFA2A"; break;
    case ValidationProfile::PdfA2u: prefix = "PDFA2U"; break;
    case ValidationProfile::PdfA3b: prefix = "PDFA3B"; break;
    case ValidationProfile::PdfA3a: prefix = "PDFA3A"; break;
    case ValidationProfile::PdfA3u: prefix = "PDFA3U"; break;
    default: return std::string(rule_id);
  }
  // Example: PDFA1B-6.3.4 under PdfA2u becomes PDFA2U-6.3.4; the 7 dropped bytes are the old
  // prefix with its hyphen. Other ids, and every id under other profiles, pass unchanged.
  if (rule_id.size() >= 7 && (rule_id.starts_with("PDFA1A-") || rule_id.starts_with("PDFA1B-"))) {
    return format("{}-{}", prefix, rule_id.substr(7));
  }
  return std::string(rule_id);
}

ValidationReport finish_report(ValidationFailures failures, PdfDocument document, ValidationProfile profile) {
  // Remapping comes before sorting so that the order and the distinct count use the final ids.
  for (auto& f : failures.entries) f.rule_id = remap_local_rule_id(f.rule_id, profile);
  // Byte order: std::string_view compares as unsigned bytes via char_traits.
  failures.sort_by_key([](const ValidationFailure& f) -> std::string_view { return f.rule_id; });

  ValidationReport report;
  std::size_t distinct = 0;
  // Each run of equal ids counts once, which needs the sort above. Example: the ids A, A, B give 2
  // failed rules.
  for (std::size_t i = 0; i < failures.entries.size(); ++i) {
    if (i == 0 || failures.entries[i].rule_id != failures.entries[i - 1].rule_id) ++distinct;
  }
  report.rules.failed = distinct;
  report.rules.total = profile.implemented_check_count();
  // Clamped at zero so that passed cannot wrap when more distinct ids fail than the profile's
  // implemented check count.
  report.rules.passed = distinct > report.rules.total ? 0 : report.rules.total - distinct;
  report.checks.failed = failures.failed_checks;
  // Compliance depends only on the failure list, not on the counts.
  report.is_compliant = failures.entries.empty();
  report.profile = profile;
  report.document = std::move(document);
  report.failures = std::move(failures.entries);
  return report;
}

std::string to_string(const ValidationReport& report) {
  std::string text;
  text += format("{} validation\n", report.profile.is_pdfua() ? "PDF/UA" : "PDF/A");
  text += format("Profile: {}\n", report.profile.display());
  text += format("Result: {}\n", report.is_compliant ? "no failures in implemented checks" : "failed");
  text += format("Rules: {} passed, {} failed, {} total\n", report.rules.passed, report.rules.failed,
                 report.rules.total);
  text += format("Checks: {} failed\n", report.checks.failed);
  text += format("Document: PDF {}, {} page(s), {} object(s)\n", report.document.version,
                 report.document.page_count, report.document.object_count);
  for (const auto& f : report.failures) {
    text += to_string(f);
    text += '\n';
  }
  return text;
}

}  // namespace vellox
