/*
 * Tests for the object-limit checks. collect_value_findings walks a parsed raw value and records,
 * in an ObjectLimitsSummary, the object id of each value that breaks a PDF/A limit.
 * collect_reader_value_findings does the same for objects loaded by reader::Document, and
 * validate_object_limits turns a summary plus content-stream findings into failures for a given
 * profile. The table test pins each limit at its last accepted and first rejected value. A value
 * nested a hundred thousand levels deep checks that walking, copying and destroying stay
 * iterative.
 */
#include <gtest/gtest.h>

#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/validation/summary_rules.hpp"
#include "vellox_validation/content/content.hpp"
#include "vellox_validation/syntax/object_limits.hpp"
#include "vellox_validation/syntax/syntax.hpp"

namespace vellox {
namespace {

using test::to_bytes;
using Ids = std::vector<PdfObjectId>;

// Parses the text as a single raw value. A parse failure is reported against the text, and an
// empty value is returned so the test can go on.
syntax::RawValue raw(const std::string& text) {
  auto bytes = to_bytes(text);
  syntax::RawParser parser(syntax::Bytes(bytes.data(), bytes.size()), 0, 64, 1 << 20);
  auto value = parser.parse_value(0);
  EXPECT_TRUE(value) << text;
  return value ? *value : syntax::RawValue{};
}

// Walks the value as object 9 generation 1. A throwaway HexStringFlags is used when the caller
// does not want to inspect the flags.
ObjectLimitsSummary walk(const std::string& text, object_limits::HexStringFlags* flags = nullptr) {
  ObjectLimitsSummary summary;
  object_limits::HexStringFlags local;
  object_limits::collect_value_findings(raw(text), 9, 1, summary, flags ? *flags : local);
  return summary;
}

std::string repeated(const std::string& item, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += item;
  return out;
}

// The first duplicates entries all reuse key /K0. With 4,096 entries and 2 duplicates there are
// therefore 4,095 distinct keys.
std::string dictionary_of(std::size_t entries, std::size_t duplicates) {
  std::string out = "<<";
  for (std::size_t i = 0; i < entries; ++i) out += " /K" + std::to_string(i < duplicates ? 0 : i) + " 1";
  return out + " >>";
}

TEST(RawValueWalk, LimitsAtTheirEdges) {
  const PdfObjectId id{9, 1};
  struct Case {
    std::string text;
    std::size_t integers, reals, reals_2, underflows, strings, strings_2, names, arrays, dictionaries;
  };
  // Columns follow Case: integers outside the 32-bit signed range, reals beyond ±32767, reals too
  // large for PDF/A-2, nonzero reals too small for PDF/A-2, strings over 65,535 bytes, strings
  // over 32,767 bytes, names over 127 bytes, arrays over 8,191 elements and dictionaries over
  // 4,095 entries. An escaped \101 counts as one decoded byte, and a duplicated key is walked only
  // for its last value.
  const Case cases[] = {
      {"[2147483647 -2147483648]", 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"[2147483648 -2147483649]", 2, 0, 0, 0, 0, 0, 0, 0, 0},
      {"[32767.0 -32767.0]", 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"[32767.5 -40000.0]", 0, 2, 0, 0, 0, 0, 0, 0, 0},
      {"350000000000000000000000000000000000000.0", 0, 1, 1, 0, 0, 0, 0, 0, 0},
      {"0.00000000000000000000000000000000000001", 0, 0, 0, 1, 0, 0, 0, 0, 0},
      {"[0.0 -0.0]", 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"/" + std::string(127, 'n'), 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"/" + std::string(128, 'n'), 0, 0, 0, 0, 0, 0, 1, 0, 0},
      {"/" + repeated("#41", 128), 0, 0, 0, 0, 0, 0, 1, 0, 0},  // decoded length counts
      {"(" + std::string(32767, 's') + ")", 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"(" + std::string(32768, 's') + ")", 0, 0, 0, 0, 0, 1, 0, 0, 0},
      {"(" + std::string(65536, 's') + ")", 0, 0, 0, 0, 1, 1, 0, 0, 0},
      {"<" + std::string(65536 * 2, 'A') + ">", 0, 0, 0, 0, 1, 1, 0, 0, 0},
      {"(" + repeated("\\101", 40000) + ")", 0, 0, 0, 0, 0, 1, 0, 0, 0},
      {"[" + repeated("0 ", 8191) + "]", 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"[" + repeated("0 ", 8192) + "]", 0, 0, 0, 0, 0, 0, 0, 1, 0},
      {dictionary_of(4095, 0), 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {dictionary_of(4096, 0), 0, 0, 0, 0, 0, 0, 0, 0, 1},
      {dictionary_of(4096, 2), 0, 0, 0, 0, 0, 0, 0, 0, 0},  // two share a key: 4,095 effective entries
      {"<< /A [<< /B 3000000000 >> [1.0e]] /A 1 >>", 0, 0, 0, 0, 0, 0, 0, 0, 0},  // only the last /A counts
      {"<< /A 1 /A [3000000000 99999.5] >>", 1, 1, 0, 0, 0, 0, 0, 0, 0},
  };
  // The first 40 characters of the text label each failing case.
  for (const Case& c : cases) {
    ObjectLimitsSummary s = walk(c.text);
    std::string label = c.text.substr(0, 40);
    EXPECT_EQ(s.out_of_range_integers.size(), c.integers) << label;
    EXPECT_EQ(s.out_of_range_reals.size(), c.reals) << label;
    EXPECT_EQ(s.out_of_range_reals_pdfa_2.size(), c.reals_2) << label;
    EXPECT_EQ(s.underflow_reals_pdfa_2.size(), c.underflows) << label;
    EXPECT_EQ(s.overlong_strings.size(), c.strings) << label;
    EXPECT_EQ(s.overlong_strings_pdfa_2.size(), c.strings_2) << label;
    EXPECT_EQ(s.overlong_names.size(), c.names) << label;
    EXPECT_EQ(s.oversized_arrays.size(), c.arrays) << label;
    EXPECT_EQ(s.oversized_dictionaries.size(), c.dictionaries) << label;
    // Every finding in these three lists carries the id that walk passes, 9 generation 1.
    for (const Ids* list : {&s.out_of_range_integers, &s.overlong_names, &s.oversized_dictionaries}) {
      for (PdfObjectId found : *list) EXPECT_EQ(found, id);
    }
  }
}

TEST(RawValueWalk, HexStringFlagsAndDeepValues) {
  object_limits::HexStringFlags flags;
  // The flags build up over the whole walk. <414> has three digits, so the odd flag stays set even
  // though the later hex string is even.
  walk("[<414> (odd) <4142>]", &flags);
  EXPECT_TRUE(flags.has_odd_hex_string);
  EXPECT_FALSE(flags.has_non_hex_character);
  object_limits::HexStringFlags bad;
  // A non-hex character inside a nested hex string sets only the non-hex flag, because its
  // two-character body is even.
  walk("<< /A <4X> >>", &bad);
  EXPECT_FALSE(bad.has_odd_hex_string);
  EXPECT_TRUE(bad.has_non_hex_character);

  // A value nested a hundred thousand levels deep is walked without
  // recursion.
  std::string deep = std::string(100000, '[') + "3000000000" + std::string(100000, ']');
  auto bytes = to_bytes(deep);
  // Unlike raw(), the parser gets SIZE_MAX for its last two arguments, so the
  // hundred-thousand-level value is accepted.
  syntax::RawParser parser(syntax::Bytes(bytes.data(), bytes.size()), 0, SIZE_MAX, SIZE_MAX);
  auto value = parser.parse_value(0);
  ASSERT_TRUE(value);
  syntax::RawValue copy = *value;  // copies and destructors stay iterative as well
  // Resetting the original first leaves the copy as the only holder of the tree while it is walked
  // and destroyed.
  value.reset();
  ObjectLimitsSummary summary;
  object_limits::HexStringFlags ignored;
  // The single out-of-range integer sits at the bottom of the nesting and is still found.
  object_limits::collect_value_findings(copy, 1, 0, summary, ignored);
  EXPECT_EQ(summary.out_of_range_integers.size(), 1u);
}

TEST(ReaderValueWalk, SinglePrecisionRealsAndContainers) {
  // Object 4 holds one value for each scalar limit. Object 5 is a stream whose dictionary carries
  // an 8,192-element array, so stream dictionaries are walked too.
  auto builder = test::minimal_document(1);
  builder.add("<< /I 3000000000 /R 40000.5 /U 0.000000000000000000000000000000000000001 /Z "
              "0.00000000000000000000000000000000000000000000000001 /N /" +
              std::string(128, 'n') + " /S (" + std::string(40000, 's') + ") /Null null >>");  // 4
  builder.add_stream("/Big [" + repeated("0 ", 8192) + "]", "x");                             // 5
  auto bytes = builder.bytes();
  auto document = reader::Document::load(std::span<const std::uint8_t>(bytes));
  ASSERT_TRUE(document);
  ObjectLimitsSummary s;
  for (std::uint32_t n : {4u, 5u}) {
    // Each object is walked under its own id, and the findings build up in the shared summary s.
    object_limits::collect_reader_value_findings(*document->object({n, 0}), n, 0, s, 256);
  }
  EXPECT_EQ(s.out_of_range_integers, (Ids{{4, 0}}));
  // 40000.5 is outside the ±32767 PDF/A-1 range but far below the single-precision maximum, so
  // only the first real list is filled.
  EXPECT_EQ(s.out_of_range_reals, (Ids{{4, 0}}));
  EXPECT_TRUE(s.out_of_range_reals_pdfa_2.empty());
  // 1e-39 is still a (subnormal) single-precision value; 1e-50 reads as 0.
  EXPECT_EQ(s.underflow_reals_pdfa_2, (Ids{{4, 0}}));
  EXPECT_EQ(s.overlong_names, (Ids{{4, 0}}));
  // A 40,000-byte string is over the 32,767-byte limit but under 65,535, so only the PDF/A-2
  // string list gets it.
  EXPECT_EQ(s.overlong_strings_pdfa_2, (Ids{{4, 0}}));
  EXPECT_TRUE(s.overlong_strings.empty());
  // The array sits in the stream dictionary, so the finding goes to stream object 5.
  EXPECT_EQ(s.oversized_arrays, (Ids{{5, 0}}));

  // A dictionary of 4,096 entries of which one is null has 4,095 entries.
  std::string big = "<<";
  // Builds 4,095 distinct keys. The two objects below differ only in whether the 4,096th entry is
  // null.
  for (int i = 0; i < 4095; ++i) big += " /K" + std::to_string(i) + " 1";
  auto with_null = test::minimal_document(1);
  with_null.add(big + " /Z null >>");
  with_null.add(big + " /Z 1 >>");
  auto bytes2 = with_null.bytes();
  auto document2 = reader::Document::load(std::span<const std::uint8_t>(bytes2));
  ASSERT_TRUE(document2);
  ObjectLimitsSummary d;
  for (std::uint32_t n : {4u, 5u}) {
    object_limits::collect_reader_value_findings(*document2->object({n, 0}), n, 0, d, 256);
  }
  // A null value does not count as an entry, so only object 5, with 4,096 non-null entries, is
  // oversized.
  EXPECT_EQ(d.oversized_dictionaries, (Ids{{5, 0}}));
}

// Collects rule ids in the order they were emitted, so tests can check both which rules fired and
// their sequence.
std::vector<std::string> rule_ids(const ValidationFailures& failures) {
  std::vector<std::string> ids;
  for (const auto& f : failures.entries) ids.push_back(f.rule_id);
  return ids;
}

TEST(ObjectLimitRules, ProfilesOrderAndJoins) {
  ObjectLimitsSummary s;
  // The summary holds one integer, two PDF/A-1 reals, two PDF/A-2 underflows and one PDF/A-2
  // string. The PDF/A-2 real list stays empty, so no real-range failure is expected under
  // PDF/A-3b.
  s.out_of_range_integers = {{3, 0}};
  s.out_of_range_reals = {{3, 0}, {4, 0}};
  s.out_of_range_reals_pdfa_2 = {};
  s.underflow_reals_pdfa_2 = {{8, 0}, {9, 0}};
  s.overlong_strings_pdfa_2 = {{5, 0}};
  s.overlong_names = {{6, 0}};
  s.oversized_arrays = {{7, 0}};
  s.too_many_indirect_objects = true;
  ContentExecutionSummary content;
  // Content findings carry their own message and an optional object id.
  content.out_of_range_integers = {{"page 1 contains integer value 3000000000 outside the PDF/A range", PdfObjectId{11, 0}}};
  content.overlong_names = {{"page 1 contains a name of 200 bytes, exceeding the 127-byte limit", std::nullopt},
                            {"page 2 contains a name of 300 bytes, exceeding the 127-byte limit", std::nullopt}};
  content.underflow_reals_pdfa_2 = {{"page 1 contains nonzero real value 1e-40 below the PDF/A-2/3 minimum",
                                     PdfObjectId{12, 0}}};

  ValidationFailures a1;
  // PDF/A-1b uses the integer, PDF/A-1 real, name and array lists, then the content integers and
  // names, then the object count. The PDF/A-2 string and underflow lists are ignored.
  object_limits::validate_object_limits(ValidationProfile::PdfA1b, s, content, a1);
  EXPECT_EQ(rule_ids(a1), (std::vector<std::string>{"PDFA1B-INTEGER-RANGE-001", "PDFA1B-REAL-RANGE-001",
                                                    "PDFA1B-NAME-LENGTH-001", "PDFA1B-ARRAY-LENGTH-001",
                                                    "PDFA1B-INTEGER-RANGE-001", "PDFA1B-NAME-LENGTH-001",
                                                    "PDFA1B-INDIRECT-OBJECT-COUNT-001"}));
  EXPECT_EQ(a1.entries[0].object_id, (PdfObjectId{3, 0}));
  EXPECT_EQ(a1.entries[0].message, "an integer is outside the inclusive PDF/A-1 range");
  // The real rule has two findings, so its single entry names no object. A rule with one finding
  // gives its entry that object's id.
  EXPECT_FALSE(a1.entries[1].object_id);  // two entries
  EXPECT_EQ(a1.entries[4].message, "page 1 contains integer value 3000000000 outside the PDF/A range");
  EXPECT_EQ(a1.entries[4].object_id, (PdfObjectId{11, 0}));
  EXPECT_EQ(a1.entries[6].message, "the document exceeds the 8,388,607 indirect-object PDF/A-1 limit");
  // failed_checks counts findings, not entries: seven entries here stand for nine findings.
  EXPECT_EQ(a1.failed_checks, 1u + 2 + 1 + 1 + 1 + 2 + 1);

  ValidationFailures a2;
  object_limits::validate_object_limits(ValidationProfile::PdfA3b, s, content, a2);
  // Under PDF/A-3b the string rule reads the PDF/A-2 string list, the underflow rule appears, and
  // the array list is not checked. The rule ids keep the PDFA1B prefix for this profile as well.
  EXPECT_EQ(rule_ids(a2), (std::vector<std::string>{"PDFA1B-INTEGER-RANGE-001", "PDFA1B-STRING-LENGTH-001",
                                                    "PDFA1B-NAME-LENGTH-001", "PDFA1B-INTEGER-RANGE-001",
                                                    "PDFA1B-NAME-LENGTH-001", "PDFA1B-REAL-MINIMUM-001",
                                                    "PDFA1B-INDIRECT-OBJECT-COUNT-001"}));
  // The syntax underflows and the content underflow join into one minimum entry, placed after the
  // content integer and name entries.
  const ValidationFailure& minimum = a2.entries[5];
  EXPECT_EQ(minimum.message, "a real number is nonzero but closer to zero than the PDF/A-2/3 minimum");
  EXPECT_EQ(minimum.object_id, (PdfObjectId{8, 0}));  // the first syntax finding
  // The minimum rule counts three findings: two from syntax and one from content.
  EXPECT_EQ(a2.failed_checks, 1u + 1 + 1 + 1 + 2 + 3 + 1);

  ObjectLimitsSummary only_content;
  ValidationFailures content_only;
  // With an empty syntax summary, the content underflow alone still produces a minimum entry, and
  // that entry carries the content finding's object id.
  object_limits::validate_object_limits(ValidationProfile::PdfA2b, only_content, content, content_only);
  ASSERT_FALSE(content_only.is_empty());
  EXPECT_EQ(content_only.entries.back().object_id, (PdfObjectId{12, 0}));

  ValidationFailures ua;
  // PDF/UA-1 has no object-limit rules, so even the full summary yields no failures.
  object_limits::validate_object_limits(ValidationProfile::PdfUa1, s, content, ua);
  EXPECT_TRUE(ua.is_empty());
}

}  // namespace
}  // namespace vellox
