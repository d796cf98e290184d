/*
 * Tests several metadata functions: the equivalence of Info-dictionary dates with XMP dates,
 * ParsedDate's XMP parsing, and the PDF/A identification, Info-consistency and XMP-schema
 * validators. The date tests run under FixedTimeZone, which pins TZ to Europe/Berlin before each
 * test and restores the previous value afterwards. The validator tests fill a PdfDocument and an
 * XmpMetadata by hand. They then check the rule ids, messages, categories and object ids appended
 * to ValidationFailures, and often the position of each entry.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "vellox_validation/validation/extension_rules.hpp"
#include "vellox_validation/validation/identification_rules.hpp"

namespace vellox::metadata {
namespace {

// XMP dates without a zone are local times; pin the zone for these tests.
class FixedTimeZone : public ::testing::Test {
 protected:
  // Saves any existing TZ so TearDown can put it back. tzset has to follow setenv for the C
  // library's local-time conversions to pick up the new zone.
  void SetUp() override {
    const char* old = std::getenv("TZ");
    if (old) saved_ = old;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  // Unsets TZ when it was absent before the test, so later tests see the original default zone and
  // not a leftover value.
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Empty when TZ was unset at SetUp.
  std::optional<std::string> saved_;
};

using Dates = FixedTimeZone;

TEST_F(Dates, EquivalenceOfPdfAndXmpDates) {
  struct Case {
    const char* info;
    const char* xmp;
    bool equivalent;
  };
  // D:20240102030405+01'00' is 02:04:05 UTC, so it matches the Z form. A Z date at 03:04:05 is an
  // hour later than 03:04:05+01:00 and does not match. The closing apostrophe is optional, but two
  // of them, a lone seventh digit, a one-digit offset, a missing D: prefix or trailing text after
  // Z all fail. A .000 fraction equals whole seconds and .5 does not.
  const Case cases[] = {
      {"D:20240102030405+01'00'", "2024-01-02T03:04:05+01:00", true},
      {"D:20240102030405+01'00'", "2024-01-02T02:04:05Z", true},
      {"D:20240102030405+01'00", "2024-01-02T02:04:05Z", true},
      {"D:20240102030405Z", "2024-01-02T03:04:05+01:00", false},
      {"D:2024", "2024", false},  // the year-only XMP date is 30 November 2023
      {"D:20231130000000+01'00'", "2024", true},
      {"D:20240102", "2024-01-02T00:00:00Z", true},
      {"D:20240102030405", "2024-01-02T03:04:05Z", true},  // no zone in a PDF date: UTC
      {"D:20240102030405+25'00'", "2024-01-02T03:04:05Z", true},  // out-of-range offset counts as 0
      {"D:20240102030405Z00'00'", "2024-01-02T03:04:05Z", true},
      {"D:20240102030405Z01'00'", "2024-01-02T02:04:05Z", false},
      {"D:20240102030405+01'00''", "2024-01-02T02:04:05Z", false},  // two trailing apostrophes
      {"D:2024010203040", "2024-01-02T03:04:00Z", false},           // a lone digit
      {"D:20240102030405+1", "2024-01-02T03:04:05Z", false},
      {"20240102", "2024-01-02", false},
      {"D:20240102030405Z", "2024-01-02T03:04:05.000Z", true},
      {"D:20240102030405Z", "2024-01-02T03:04:05.5Z", false},
      {"D:20240702120000+02'00'", "2024-07-02T12:00:00", true},  // local summer time
      {"D:20240102120000+01'00'", "2024-01-02T12:00:00", true},  // local winter time
      {"D:20240102030405Z", "2024-01-02T03:04:05Zjunk", false},
      // PDF dates count days from the first of their month, by Julian rules
      // when that day precedes 15 October 1582.
      {"D:15821101000000Z", "1582-11-01T00:00:00Z", true},
      {"D:15821004000000Z", "1582-10-14T00:00:00Z", true},
      {"D:15821015000000Z", "1582-10-25T00:00:00Z", true},
  };
  // For the 1582 rows, 1 October 1582 under Julian rules falls on 11 October, so day 4 lands on
  // the 14th and day 15 on the 25th. November starts after the switch and keeps its date.
  for (const Case& c : cases) {
    EXPECT_EQ(dates_equivalent(c.info, c.xmp), c.equivalent) << c.info << " vs " << c.xmp;
  }
}

TEST_F(Dates, LocalTimesInTheGapAndTheOverlap) {
  // 31 March 2024 02:30 does not exist in Berlin: the offset after the gap
  // (+02:00) applies. 27 October 2024 02:30 exists twice: the later instant.
  auto gap = ParsedDate::from_xmp("2024-03-31T02:30:00");
  ASSERT_TRUE(gap);
  // The gap time 02:30 at +02:00 is 00:30Z. In the overlap, the later 02:30 is at +01:00, which is
  // 01:30Z.
  auto gap_instant = ParsedDate::from_xmp("2024-03-31T00:30:00Z")->instant_millis();
  EXPECT_EQ(gap->instant_millis(), gap_instant);
  auto overlap = ParsedDate::from_xmp("2024-10-27T02:30:00");
  EXPECT_EQ(overlap->instant_millis(), ParsedDate::from_xmp("2024-10-27T01:30:00Z")->instant_millis());
}

TEST(ParsedDates, XmpForms) {
  // An empty string still parses; month_index -1 marks the missing month and the zone is local.
  auto empty = ParsedDate::from_xmp("");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->month_index, -1);
  EXPECT_TRUE(empty->zone.is_local());
  // Out-of-range fields are clamped instead of rejected. The year loses its sign, month 13 becomes
  // index 11 and day 40 becomes 31. Hour 25 becomes 23, second 61 becomes 59, and only three
  // fraction digits are kept. The offset +30:99 becomes 23*60+59 = 1439 minutes.
  auto clamped = ParsedDate::from_xmp("-2020-13-40T25:61:61.123456+30:99");
  ASSERT_TRUE(clamped);
  EXPECT_EQ(clamped->year, 2020);
  EXPECT_EQ(clamped->month_index, 11);
  EXPECT_EQ(clamped->day, 31);
  EXPECT_EQ(clamped->hour, 23);
  EXPECT_EQ(clamped->second, 59);
  EXPECT_EQ(clamped->millisecond, 123);
  EXPECT_EQ(clamped->zone, DateZone::fixed(23 * 60 + 59));
  // A dangling separator, a T without a time, a sign without an offset and non-date text are
  // rejected.
  for (const char* bad : {"2020-", "2020-01-02T", "2020-01-02T03:04+", "x", "2020/01"}) {
    EXPECT_FALSE(ParsedDate::from_xmp(bad)) << bad;
  }
}

TEST(Identification, DeclaredValuesAndTheirMessages) {
  struct Case {
    ValidationProfile profile;
    DeclaredProperty property;
    std::vector<std::string> values;
    std::optional<std::string> message;
  };
  using P = ValidationProfile;
  // Part values are compared as integers, so +1 and 01 pass for part 1 but 1.0 does not, and an
  // empty list fails. Under PDF/A-1b the conformance A is accepted besides B, while U is not.
  // Letters are case-sensitive, and two equal values still fail because exactly one is required.
  const Case cases[] = {
      {P::PdfA1b, DeclaredProperty::PdfaPart, {"2"}, R"(XMP declares PDF/A part values ["2"], expected exactly one value 1)"},
      {P::PdfA1b, DeclaredProperty::PdfaPart, {"+1"}, std::nullopt},
      {P::PdfA1b, DeclaredProperty::PdfaPart, {"01"}, std::nullopt},
      {P::PdfA1b, DeclaredProperty::PdfaPart, {"1.0"}, R"(XMP declares PDF/A part values ["1.0"], expected exactly one value 1)"},
      {P::PdfA3u, DeclaredProperty::PdfaPart, {}, "XMP declares PDF/A part values [], expected exactly one value 3"},
      {P::PdfA1b, DeclaredProperty::PdfaConformance, {"A"}, std::nullopt},
      {P::PdfA1b, DeclaredProperty::PdfaConformance, {"U"}, R"(XMP declares PDF/A conformance values ["U"], expected exactly one B)"},
      {P::PdfA1a, DeclaredProperty::PdfaConformance, {"a"}, R"(XMP declares PDF/A conformance values ["a"], expected exactly one A)"},
      {P::PdfA2u, DeclaredProperty::PdfaConformance, {"U", "U"}, R"(XMP declares PDF/A conformance values ["U", "U"], expected exactly one U)"},
      {P::PdfUa1, DeclaredProperty::PdfuaPart, {"1"}, std::nullopt},
  };
  for (const Case& c : cases) {
    // The rule id argument is not checked here; object id and category come through on each
    // failure.
    auto f = require_single_declared_value(&c.values, c.profile, c.property, "RULE-001", PdfObjectId{2, 0});
    ASSERT_EQ(f.has_value(), c.message.has_value()) << c.profile.as_str() << ' ' << (c.message ? *c.message : "");
    if (f) {
      EXPECT_EQ(f->message, *c.message);
      EXPECT_EQ(f->category, FailureCategory::Metadata);
      EXPECT_EQ(f->object_id, (PdfObjectId{2, 0}));
    }
  }
}

TEST(Identification, PdfaPrefixRulesComeFirstAndCorrIsNotPdfA1) {
  PdfDocument d;
  XmpMetadata x;
  x.pdfa_identification_present = true;
  x.pdfa_parts = {"1"};
  x.pdfa_conformances = {"B"};
  x.identification_prefix_failed_tests = {7, 4};
  d.xmp = x;
  ValidationFailures a1;
  // Part 1 and conformance B match PDF/A-1b, so the only entry is the part-prefix rule, and no
  // corr-prefix entry is raised.
  validate_pdfa_identification(ValidationProfile::PdfA1b, d, a1);
  ASSERT_EQ(a1.entries.size(), 1u);
  EXPECT_EQ(a1.entries[0].rule_id, "PDFA1B-ID-PART-PREFIX-001");
  EXPECT_EQ(a1.entries[0].message, "the PDF/A identification part property uses a lexical prefix other than pdfaid");
  ValidationFailures a2;
  // Under PDF/A-2a the prefix entries come first, followed by the part mismatch (1 for 2) and the
  // conformance mismatch (B for A).
  validate_pdfa_identification(ValidationProfile::PdfA2a, d, a2);
  ASSERT_EQ(a2.entries.size(), 4u);
  EXPECT_EQ(a2.entries[1].rule_id, "PDFA1B-ID-CORR-PREFIX-001");
  EXPECT_EQ(a2.entries[2].rule_id, "PDFA1B-ID-PART-001");
  EXPECT_EQ(a2.entries[3].rule_id, "PDFA1A-ID-CONFORMANCE-001");

  // Without the identification schema, the schema failure is the last entry appended.
  d.xmp->pdfa_identification_present = false;
  ValidationFailures schema;
  validate_pdfa_identification(ValidationProfile::PdfA2a, d, schema);
  EXPECT_EQ(schema.entries.back().rule_id, "PDFA1B-ID-SCHEMA-001");
  EXPECT_EQ(schema.entries.back().message, "XMP does not contain the PDF/A Identification schema");
}

TEST(InfoConsistency, RowsMessagesAndSkippedDates) {
  PdfDocument d;
  d.info_object = PdfObjectId{3, 0};
  d.info = {{"Title", "T"}, {"Author", "A"}, {"CreationDate", "D:2024"}, {"ModDate", "D:2024"}};
  ValidationFailures without_xmp;
  // Title and Author rows need no XMP; the missing dc values print as [] and None.
  validate_info_consistency(d, without_xmp);
  ASSERT_EQ(without_xmp.entries.size(), 2u);  // date rows need XMP
  EXPECT_EQ(without_xmp.entries[0].rule_id, "PDFA1B-INFO-TITLE-001");
  EXPECT_EQ(without_xmp.entries[0].message, R"(Info Title "T" is not equivalent to dc:title['x-default'] [])");
  EXPECT_EQ(without_xmp.entries[0].object_id, (PdfObjectId{3, 0}));
  EXPECT_EQ(without_xmp.entries[1].message, R"(Info Author "A" does not equal the sole dc:creator entry None)");

  XmpMetadata x;
  x.title_x_default = {"T"};
  x.creators = {"A"};
  x.creator_container_count = 1;
  x.create_dates = {"2024-01-02T00:00:00Z"};
  x.modify_dates = {"2024-01-02T00:00:00Z"};
  // ModifyDate is listed with an invalid date type, so the ModDate row is skipped. Only
  // CreationDate fails, because D:2024 is not equivalent to 2024-01-02T00:00:00Z.
  x.invalid_predefined_xmp_value_types = {"{http://ns.adobe.com/xap/1.0/}ModifyDate (date)"};
  d.xmp = x;
  ValidationFailures with_xmp;
  validate_info_consistency(d, with_xmp);
  ASSERT_EQ(with_xmp.entries.size(), 1u);
  EXPECT_EQ(with_xmp.entries[0].rule_id, "PDFA1B-INFO-CREATIONDATE-001");
  EXPECT_EQ(with_xmp.entries[0].message,
            R"(Info CreationDate "D:2024" is not equivalent to xmp:CreateDate ["2024-01-02T00:00:00Z"])");

  // With two dc:creator containers the Author row fails although the single value matches, and the
  // values print as Some([...]).
  d.xmp->creator_container_count = 2;
  ValidationFailures two_containers;
  validate_info_consistency(d, two_containers);
  EXPECT_EQ(two_containers.entries[0].message,
            R"(Info Author "A" does not equal the sole dc:creator entry Some(["A"]))");
}

TEST(ExtensionRules, TestNumbersMapToTheirRules) {
  // 0 and 20 map to no rule, while 1 and 19 do.
  EXPECT_FALSE(extension_schema_rule(0));
  EXPECT_FALSE(extension_schema_rule(20));
  EXPECT_EQ(extension_schema_rule(1)->rule_id, "PDFA1B-XMP-EXTENSION-FIELDS-001");
  EXPECT_EQ(extension_schema_rule(19)->message, "an extension-schema field has an invalid description");

  PdfDocument d;
  d.xmp_object = PdfObjectId{2, 0};
  XmpMetadata x;
  // Both lists are given out of order; the message lists the undefined properties sorted as {a}x,
  // {b}y, ahead of the rules for the failed test numbers.
  x.extension_schema_failed_tests = {10, 2};
  x.invalid_predefined_xmp_properties = {"{b}y", "{a}x"};
  d.xmp = x;
  ValidationFailures a1;
  validate_xmp_schemas(ValidationProfile::PdfA1b, d, a1);
  ASSERT_EQ(a1.entries.size(), 3u);
  EXPECT_EQ(a1.entries[0].message, "XMP uses undefined predefined-schema properties: {a}x, {b}y");
  EXPECT_EQ(a1.entries[1].rule_id, "PDFA1B-XMP-EXTENSION-CONTAINER-001");
  EXPECT_EQ(a1.entries[2].rule_id, "PDFA1B-XMP-EXTENSION-PROPERTY-CATEGORY-001");
  ValidationFailures a2;
  // The same inputs under PDF/A-2b put a different rule at the second position.
  validate_xmp_schemas(ValidationProfile::PdfA2b, d, a2);
  EXPECT_EQ(a2.entries[1].rule_id, "PDFA1B-XMP-PROPERTY-DEFINITION-001");
}

}  // namespace
}  // namespace vellox::metadata
