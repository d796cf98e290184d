/*
 * Checks the rule index against itself and against what the collector actually emits. The first
 * test requires each entry to be unique, to carry one of three prefixes and the -001 suffix, to
 * name at least one profile, to belong to PDF/UA-1 exactly when it is a PDF/UA rule, and to be
 * what find_rule returns for its own identifier. The second runs the collector on summaries where
 * every list fails, for each of the nine profiles, and requires the emitted rules and the indexed
 * rules of that profile to match both ways, with equal categories.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/support/failing_summaries.hpp"
#include "vellox_validation/validation/collector.hpp"
#include "vellox_validation/validation/rule_index.hpp"

namespace vellox {
namespace {

// The nine profiles the cross-check runs over; index entries for a profile missing from this list
// would go unchecked against the collector.
constexpr ValidationProfile::Value all_profiles[] = {
    ValidationProfile::PdfA1b, ValidationProfile::PdfA1a, ValidationProfile::PdfA2b,
    ValidationProfile::PdfA2a, ValidationProfile::PdfA2u, ValidationProfile::PdfA3b,
    ValidationProfile::PdfA3a, ValidationProfile::PdfA3u, ValidationProfile::PdfUa1};

// Every rule identifier the collector emits for `profile` when every list of
// every summary holds a finding, on documents with and without XMP.
std::map<std::string, FailureCategory> emitted(ValidationProfile profile) {
  std::map<std::string, FailureCategory> out;
  const InspectionSummary summary = test::failing_summary();
  // Merging both XMP variants into one map lets a rule that shows up in only one of them still
  // count as emitted; emplace keeps the category of the first occurrence.
  for (bool with_xmp : {true, false}) {
    ValidationFailures failures = collect_validation_failures(summary, test::failing_document(with_xmp), profile,
                                                              ValidationMode::Exhaustive, std::nullopt);
    for (const ValidationFailure& f : failures.entries) out.emplace(f.rule_id, f.category);
  }
  return out;
}

TEST(RuleIndex, HasEveryRuleOnceWithAWellFormedIdentifier) {
  std::set<std::string_view> seen;
  for (const RuleIndexEntry& entry : rule_index()) {
    EXPECT_TRUE(seen.insert(entry.rule_id).second) << "duplicate " << entry.rule_id;
    // Only three prefixes are accepted, so rules evaluated under later PDF/A profiles still carry
    // a PDF/A-1 prefix.
    EXPECT_TRUE(entry.rule_id.starts_with("PDFA1B-") || entry.rule_id.starts_with("PDFA1A-") ||
                entry.rule_id.starts_with("PDFUA1-"))
        << entry.rule_id;
    EXPECT_TRUE(entry.rule_id.ends_with("-001")) << entry.rule_id;
    // An entry with no profile bits would pass the second test silently, since that test only
    // demands reachability for profiles an entry names.
    EXPECT_NE(entry.profiles.bits, 0) << entry.rule_id;
    // A PDF/UA rule is evaluated only under PDF/UA-1 and the others never are.
    EXPECT_EQ(entry.profiles.contains(ValidationProfile::PdfUa1), entry.rule_id.starts_with("PDFUA1-"))
        << entry.rule_id;
    // Comparing addresses proves that the lookup returns the index's own entry.
    EXPECT_EQ(find_rule(entry.rule_id), &entry);
  }
  // Adding or removing any rule changes this total and fails here.
  EXPECT_EQ(rule_index().size(), 296u);
  // An identifier that is not in the index yields nullptr, not an error.
  EXPECT_EQ(find_rule("PDFA2B-FONT-TYPE-001"), nullptr);
}

TEST(RuleIndex, TheCollectorEmitsExactlyTheIndexedRulesOfEachProfile) {
  for (ValidationProfile profile : all_profiles) {
    SCOPED_TRACE(profile.as_str());
    std::map<std::string, FailureCategory> rules = emitted(profile);
    for (const auto& [rule_id, category] : rules) {
      const RuleIndexEntry* entry = find_rule(rule_id);
      // ASSERT rather than EXPECT because the next lines dereference entry; a failure ends the
      // whole test.
      ASSERT_NE(entry, nullptr) << rule_id << " is not in the index";
      EXPECT_TRUE(entry->profiles.contains(profile)) << rule_id;
      EXPECT_EQ(entry->category, category) << rule_id;
    }
    // And everything the index lists for the profile is reachable.
    for (const RuleIndexEntry& entry : rule_index()) {
      if (entry.profiles.contains(profile)) {
        // The map's keys are std::string while rule_id is a string_view, hence the conversion for
        // the lookup.
        EXPECT_TRUE(rules.contains(std::string(entry.rule_id))) << entry.rule_id << " is never emitted";
      }
    }
  }
}

}  // namespace
}  // namespace vellox
