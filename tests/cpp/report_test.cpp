/*
 * Tests how validation reports are finished and rendered. A ValidationFailures list is filled with
 * failures, finish_report turns it into a ValidationReport for a chosen profile, and to_string or
 * to_json with json_report renders it. Checks cover rule-id prefix remapping, stable sorting by
 * rule, rule and check counts with clamping, the text layout, JSON key order and string escaping.
 */
#include <gtest/gtest.h>

#include "vellox_validation/validation/json.hpp"
#include "vellox_validation/validation/report.hpp"

namespace vellox {
namespace {

// Builds four failures over three rule ids, two of which share PDFA1B-FONT-TYPE-001. Their check
// counts are 1, 3, 1 and 1, six failed checks in all.
ValidationFailures sample_failures() {
  ValidationFailures f;
  f.push(failure("PDFA1B-FONT-TYPE-001", "font says \"no\"", PdfObjectId{12, 0}, FailureCategory::Conformance));
  f.push_with_check_count(failure("PDFA1A-LANG-001", "bad lang", std::nullopt, FailureCategory::Conformance), 3);
  f.push(failure("PDFA1B-FONT-TYPE-001", "second", std::nullopt, FailureCategory::Conformance));
  f.push(failure("PDFA1B-XMP-001", "xmp", std::nullopt, FailureCategory::Metadata));
  return f;
}

TEST(FinishReport, RemapsSortsAndCounts) {
  PdfDocument document;
  document.version = "1.7";
  document.page_count = 3;
  document.object_count = 9;
  // For PDF/A-2b, the PDFA1B- and PDFA1A- prefixes become PDFA2B-. Sorting by rule id keeps the
  // two font failures in push order.
  ValidationReport report = finish_report(sample_failures(), document, ValidationProfile::PdfA2b);
  ASSERT_EQ(report.failures.size(), 4u);
  EXPECT_EQ(report.failures[0].rule_id, "PDFA2B-FONT-TYPE-001");
  EXPECT_EQ(report.failures[0].message, "font says \"no\"");  // stable: first of its rule first
  EXPECT_EQ(report.failures[1].message, "second");
  EXPECT_EQ(report.failures[2].rule_id, "PDFA2B-LANG-001");
  EXPECT_EQ(report.failures[3].rule_id, "PDFA2B-XMP-001");
  // failed counts distinct ids (3), and passed is the profile total minus that: 144 - 3 = 141.
  EXPECT_EQ(report.rules, (ValidationCounts{144, 141, 3}));
  EXPECT_EQ(report.checks.failed, 6u);
  EXPECT_FALSE(report.is_compliant);
}

TEST(FinishReport, KeepsPrefixesForPdfA1AndUa) {
  // A PDF/A-1 profile keeps the id as given. Other profiles swap a PDFA1x prefix up to the first
  // dash, leave PDFUA1 ids alone, and return an id with no dash unchanged.
  EXPECT_EQ(remap_local_rule_id("PDFA1B-FONT-TYPE-001", ValidationProfile::PdfA1a), "PDFA1B-FONT-TYPE-001");
  EXPECT_EQ(remap_local_rule_id("PDFA1A-LANG-001", ValidationProfile::PdfA3u), "PDFA3U-LANG-001");
  EXPECT_EQ(remap_local_rule_id("PDFUA1-X-001", ValidationProfile::PdfA2a), "PDFUA1-X-001");
  EXPECT_EQ(remap_local_rule_id("PDFA1B-", ValidationProfile::PdfA2u), "PDFA2U-");
  EXPECT_EQ(remap_local_rule_id("PDFA1B", ValidationProfile::PdfA2u), "PDFA1B");
}

TEST(FinishReport, PassedNeverUnderflows) {
  ValidationFailures f;
  // Pushes 200 distinct rule ids, more than the 104 total that PDF/UA-1 shows below, so passed is
  // clamped at zero.
  for (int i = 0; i < 200; ++i) f.push(failure("PDFUA1-R" + std::to_string(1000 + i), "m", {}, FailureCategory::Conformance));
  ValidationReport report = finish_report(std::move(f), {}, ValidationProfile::PdfUa1);
  EXPECT_EQ(report.rules.failed, 200u);
  EXPECT_EQ(report.rules.passed, 0u);
}

TEST(ValidationFailures, ChecksSaturate) {
  ValidationFailures f;
  // (SIZE_MAX - 1) + 5 would wrap around; the sum stops at SIZE_MAX instead.
  f.push_with_check_count(failure("A", "m", {}, FailureCategory::Conformance), SIZE_MAX - 1);
  f.push_with_check_count(failure("A", "m", {}, FailureCategory::Conformance), 5);
  EXPECT_EQ(f.failed_checks, SIZE_MAX);
}

TEST(ReportText, CompliantAndFailing) {
  PdfDocument document;
  document.version = "1.4";
  document.page_count = 1;
  document.object_count = 4;
  // With no failures, every rule counts as passed and no failure lines are printed.
  EXPECT_EQ(to_string(finish_report({}, document, ValidationProfile::PdfUa1)),
            "PDF/UA validation\nProfile: PDF/UA-1\nResult: no failures in implemented checks\n"
            "Rules: 104 passed, 0 failed, 104 total\nChecks: 0 failed\nDocument: PDF 1.4, 1 page(s), 4 object(s)\n");
  ValidationReport failing = finish_report(sample_failures(), document, ValidationProfile::PdfA1b);
  std::string text = to_string(failing);
  EXPECT_NE(text.find("Result: failed\n"), std::string::npos);
  // Each failure line reads "[rule] Category: message", with "(object N G)" added only when an id
  // was given.
  EXPECT_NE(text.find("[PDFA1B-FONT-TYPE-001] Conformance: font says \"no\" (object 12 0)\n"), std::string::npos);
  EXPECT_NE(text.find("[PDFA1B-XMP-001] Metadata: xmp\n"), std::string::npos);
}

TEST(Json, ShapeAndKeyOrder) {
  ValidationReport report = finish_report(sample_failures(), {}, ValidationProfile::PdfA1b);
  std::string json = to_json(json_report(report));
  // The first 94 bytes pin the key order: profile, compliant, rules (total, passed, failed), then
  // checks.
  EXPECT_EQ(json.substr(0, 94),
            "{\"profile\":\"1b\",\"compliant\":false,\"rules\":{\"total\":134,\"passed\":131,\"failed\":3},\"checks\":{\"fai");
  EXPECT_NE(json.find("{\"rule\":\"PDFA1B-FONT-TYPE-001\",\"message\":\"font says \\\"no\\\"\",\"object_id\":{"
                      "\"object_number\":12,\"generation\":0},\"category\":\"conformance\"}"),
            std::string::npos);
  // A missing object id is written as null. A report without a source has no "file" key, and no
  // "error" key appears here.
  EXPECT_NE(json.find("\"object_id\":null,\"category\":\"metadata\"}"), std::string::npos);
  EXPECT_EQ(json.find("\"file\""), std::string::npos);
  EXPECT_EQ(json.find("\"error\""), std::string::npos);

  ValidationReport compliant = finish_report({}, {}, ValidationProfile::PdfUa1);
  // with_source consumes the report. The path's non-UTF-8 byte is replaced in the JSON output.
  compliant = std::move(compliant).with_source("/tmp/\xff.pdf");
  EXPECT_EQ(to_json(json_report(compliant)),
            "{\"file\":\"/tmp/\xEF\xBF\xBD.pdf\",\"profile\":\"ua1\",\"compliant\":true,\"rules\":{\"total\":104,"
            "\"passed\":104,\"failed\":0},\"checks\":{\"failed\":0},\"failures\":[]}");
}

TEST(Json, StringEscaping) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\x00\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
      {"\x7f", "\"\x7f\""},
      {"\xC3\xA9\xE2\x80\xA8", "\"\xC3\xA9\xE2\x80\xA8\""},
      {"bad\xC3", "\"bad\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_string(out, c.input);
    EXPECT_EQ(out, c.expected) << c.input;
  }
}

}  // namespace
}  // namespace vellox
