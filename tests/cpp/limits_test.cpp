/*
 * Tests ValidationProfile parsing, its names, its implemented check counts and its capability
 * predicates, along with the SafetyLimits defaults and the unlimited preset.
 */
#include <gtest/gtest.h>

#include "vellox_validation/core/limits.hpp"

namespace vellox {
namespace {

TEST(ValidationProfile, FromStrAcceptsSpellings) {
  struct Case {
    const char* text;
    ValidationProfile::Value expected;
  };
  // Parsing ignores case and surrounding whitespace, including tabs, newlines and the non-ASCII
  // bytes around 2b. It also ignores the pdf/a, pdfa and pdf_a_ prefixes. PDF/UA-1 is also reached
  // through ua1, UA-1 and pdfaua1.
  const Case cases[] = {
      {"1b", ValidationProfile::PdfA1b},        {"PDF/A-1b", ValidationProfile::PdfA1b},
      {"pdfa1b", ValidationProfile::PdfA1b},    {"PDF_A_1B", ValidationProfile::PdfA1b},
      {"  pdf/a-2u  ", ValidationProfile::PdfA2u}, {"PDF/A-2U", ValidationProfile::PdfA2u},
      {"3A", ValidationProfile::PdfA3a},        {"\t3u\n", ValidationProfile::PdfA3u},
      {"PDF/UA-1", ValidationProfile::PdfUa1},  {"pdfua1", ValidationProfile::PdfUa1},
      {"ua1", ValidationProfile::PdfUa1},       {"UA-1", ValidationProfile::PdfUa1},
      {"pdfaua1", ValidationProfile::PdfUa1},   {"\xC2\xA0" "2b" "\xE3\x80\x80", ValidationProfile::PdfA2b},
  };
  for (const auto& c : cases) {
    auto parsed = ValidationProfile::from_str(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(parsed->value(), c.expected) << c.text;
  }
}

TEST(ValidationProfile, FromStrRejectsAndKeepsInputUntrimmed) {
  // A missing level or letter, an unknown letter, an extra digit, ua2 and non-ASCII letters are
  // all rejected. The error keeps the input exactly as passed, untrimmed.
  for (const char* text : {"pdfa", "1c", "pdfua", "", " ", "2x", "pdfb1b", "1a1", "ua2", "\xC3\xA9" "1b", "1\xC3\xA9"}) {
    auto parsed = ValidationProfile::from_str(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().input, text);
  }
  EXPECT_EQ(ValidationProfile::from_str(" 2x ").error().input, " 2x ");
}

TEST(ValidationProfile, NamesAndPredicates) {
  struct Row {
    ValidationProfile::Value profile;
    const char* short_name;
    const char* display;
    std::size_t checks;
  };
  // The check counts are pinned per profile, so adding or removing a check means updating this
  // table. Within each part the a-level profile has the most checks.
  const Row rows[] = {
      {ValidationProfile::PdfA1b, "1b", "PDF/A-1b", 134}, {ValidationProfile::PdfA1a, "1a", "PDF/A-1a", 140},
      {ValidationProfile::PdfA2b, "2b", "PDF/A-2b", 144}, {ValidationProfile::PdfA2a, "2a", "PDF/A-2a", 154},
      {ValidationProfile::PdfA2u, "2u", "PDF/A-2u", 146}, {ValidationProfile::PdfA3b, "3b", "PDF/A-3b", 146},
      {ValidationProfile::PdfA3a, "3a", "PDF/A-3a", 156}, {ValidationProfile::PdfA3u, "3u", "PDF/A-3u", 148},
      {ValidationProfile::PdfUa1, "ua1", "PDF/UA-1", 104},
  };
  for (const auto& row : rows) {
    ValidationProfile p = row.profile;
    EXPECT_EQ(p.as_str(), row.short_name);
    EXPECT_EQ(p.display(), row.display);
    EXPECT_EQ(p.implemented_check_count(), row.checks);
    // Each short name parses back to its own profile.
    EXPECT_EQ(ValidationProfile::from_str(row.short_name)->value(), row.profile);
  }
  EXPECT_FALSE(ValidationProfile(ValidationProfile::PdfA1a).permits_transparency());
  EXPECT_TRUE(ValidationProfile(ValidationProfile::PdfA2b).permits_xref_streams());
  EXPECT_TRUE(ValidationProfile(ValidationProfile::PdfUa1).permits_xref_streams());
  EXPECT_TRUE(ValidationProfile(ValidationProfile::PdfA3a).requires_tagged_structure());
  EXPECT_FALSE(ValidationProfile(ValidationProfile::PdfA2u).requires_tagged_structure());
  EXPECT_EQ(ValidationProfile(ValidationProfile::PdfA3u).pdfa_part(), 3);
  EXPECT_EQ(ValidationProfile(ValidationProfile::PdfA3u).pdfa_conformance(), 'U');
  // PDF/UA-1 has no PDF/A part, so pdfa_part returns an empty result.
  EXPECT_FALSE(ValidationProfile(ValidationProfile::PdfUa1).pdfa_part());
}

TEST(SafetyLimits, DefaultsAndUnlimited) {
  SafetyLimits limits;
  // 268435456 is 256 MiB and 33554432 is 32 MiB.
  EXPECT_EQ(limits.max_input_size, 268435456u);
  EXPECT_EQ(limits.max_decoded_stream_size, 33554432u);
  EXPECT_EQ(limits.max_reference_depth, 256u);
  EXPECT_EQ(limits.max_unicode_cmap_mappings, 1000000u);
  // unlimited raises the count limits to UINT64_MAX.
  SafetyLimits open = SafetyLimits::unlimited();
  EXPECT_EQ(open.max_object_count, UINT64_MAX);
  EXPECT_EQ(open.max_table_grid_cells, UINT64_MAX);
}

}  // namespace
}  // namespace vellox
