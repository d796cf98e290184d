/*
 * Exercises icc_based::inspect on hand-built documents: ICC profile headers, device colour reached
 * through bases and alternates, DeviceN component and colorant counts, and whether same-named
 * Separations agree. Each test builds objects with test::minimal_document, whose first three
 * objects are taken, so added objects number from 4 as the trailing comments show. It loads them
 * through test::InspectedDocument and passes either an empty ContentExecutionSummary or one
 * listing selected colour spaces with their contexts. Two tests run the whole validation through
 * validate_bytes_with_mode and keep only the rule ids of one family, and PdfObjectEquivalence is
 * also called directly to compare function streams.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "tests/support/inspection_fixture.hpp"
#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/colour/equivalence.hpp"
#include "vellox_validation/colour/icc_based.hpp"
#include "vellox_validation/validation/pipeline.hpp"

namespace vellox {
namespace {

using content_support::SelectedColorSpace;

// A 128-byte ICC profile header with the fields the rules read.
std::string icc_profile(std::string_view device_class, std::string_view space, int major, int minor = 0) {
  // Only the header fields the rules read are filled and the rest stays zero. The ICC profile size
  // is a big-endian 32-bit count at offset 0, so writing its lowest byte at offset 3 declares
  // exactly 128 bytes.
  std::string bytes(128, '\0');
  bytes[3] = static_cast<char>(128);
  // The major version goes at byte 8 and the minor in the high nibble of byte 9. icc_profile(...,
  // 4, 3) writes 0x04 and 0x30, which the findings print as version 4.3.
  bytes[8] = static_cast<char>(major);
  bytes[9] = static_cast<char>(minor << 4);
  // Class and colour-space signatures fill four bytes each, so callers pass four-character strings
  // such as "RGB " with its trailing space. A shorter string would shrink the buffer and shift
  // every later field.
  bytes.replace(12, 4, device_class);
  bytes.replace(16, 4, space);
  // ICC file signature at offset 36.
  bytes.replace(36, 4, "acsp");
  return bytes;
}

// Pairs the loaded object with the context string that findings and device-colour fields quote
// back.
SelectedColorSpace selected(const test::InspectedDocument& fixture, std::uint32_t number, std::string context) {
  return SelectedColorSpace{fixture.object(number), std::move(context)};
}

// Drops object ids so a test can compare messages alone.
std::vector<std::string> descriptions(const std::vector<RuleFailure>& findings) {
  std::vector<std::string> out;
  for (const RuleFailure& f : findings) out.push_back(f.description);
  return out;
}

TEST(IccBasedProfiles, HeaderClassVersionAndComponents) {
  auto builder = test::minimal_document(1);
  // A version 4.3 RGB monitor profile is object 4 and its space is object 5. The later pairs
  // follow the same pattern: a CMYK profile declared with /N 3, a device link, and a profile with
  // no /N at all.
  const int v4_rgb = builder.add_stream("/N 3", icc_profile("mntr", "RGB ", 4, 3));        // 4
  const int rgb_space = builder.add("[/ICCBased 4 0 R]");                                   // 5
  const int cmyk_n3 = builder.add_stream("/N 3", icc_profile("prtr", "CMYK", 2, 1));       // 6
  const int cmyk_space = builder.add("[/ICCBased 6 0 R]");                                  // 7
  const int link = builder.add_stream("/N 3", icc_profile("link", "RGB ", 2));             // 8
  const int link_space = builder.add("[/ICCBased 8 0 R]");                                  // 9
  const int missing_n = builder.add_stream("", icc_profile("scnr", "GRAY", 2));            // 10
  const int missing_n_space = builder.add("[/ICCBased 10 0 R]");                            // 11
  (void)v4_rgb, (void)cmyk_n3, (void)link, (void)missing_n;
  test::InspectedDocument fixture(builder.bytes());
  ASSERT_TRUE(fixture.loaded());

  ContentExecutionSummary content;
  // One RGB space is selected on ten pages, so the decode count at the end can show that repeated
  // use of one profile is not decoded again: four profiles give four decodes.
  for (int page = 1; page <= 10; ++page) {
    content.selected_color_spaces.push_back(selected(fixture, rgb_space, "page " + std::to_string(page) + "/CS0"));
  }
  content.selected_color_spaces.push_back(selected(fixture, cmyk_space, "page 1/CS1"));
  content.selected_color_spaces.push_back(selected(fixture, link_space, "page 1/CS2"));
  content.selected_color_spaces.push_back(selected(fixture, missing_n_space, "page 1/CS3"));
  auto summary = icc_based::inspect(fixture.context(), content);
  ASSERT_TRUE(summary) << summary.error().to_string();

  // Version 4 is a PDF/A-1 finding only; a device link fails both.
  EXPECT_EQ(summary->failures,
            (std::vector<RuleFailure>{
                {"ICCBased profile has class \"mntr\", colour space \"RGB \", and version 4.3", PdfObjectId{4, 0}},
                {"ICCBased profile has class \"link\", colour space \"RGB \", and version 2.0", PdfObjectId{8, 0}}}));
  // The PDF/A-2 list is narrower: the device-link class fails there, the version 4 header does
  // not.
  EXPECT_EQ(descriptions(summary->failures_pdfa2),
            std::vector<std::string>{"ICCBased profile has class \"link\", colour space \"RGB \", and version 2.0"});
  // Component findings pair /N with the header's data colour space: 3 components against CMYK, and
  // a missing /N, printed as None, against GRAY.
  EXPECT_EQ(summary->component_failures,
            (std::vector<RuleFailure>{
                {"ICCBased profile has /N Some(3) and data colour space \"CMYK\"", PdfObjectId{6, 0}},
                {"ICCBased profile has /N None and data colour space \"GRAY\"", PdfObjectId{10, 0}}}));
  // The profile used on ten pages was decoded and examined once.
  EXPECT_EQ(fixture.context().run.streams.decode_count(), 4u);
}

TEST(IccBasedProfiles, UnreadableProfilesAreFindingsAndTheDecodeLimitAnError) {
  auto builder = test::minimal_document(1);
  builder.add_stream("/N 3", "");                                 // 4: empty
  builder.add("[/ICCBased 4 0 R]");                               // 5
  // Nineteen bytes is one below the 20-byte prefix the check reads, so this stream fails the same
  // way the empty one does.
  builder.add_stream("/N 3", std::string(19, 'x'));               // 6: one byte short of the header
  builder.add("[/ICCBased 6 0 R]");                               // 7
  // A filter that cannot decode its data gives a finding in both lists, not an error of the run.
  builder.add_stream("/N 3 /Filter /FlateDecode", "not zlib");    // 8
  builder.add("[/ICCBased 8 0 R]");                               // 9
  test::InspectedDocument fixture(builder.bytes());
  ASSERT_TRUE(fixture.loaded());
  ContentExecutionSummary content;
  for (std::uint32_t space : {5u, 7u, 9u}) content.selected_color_spaces.push_back(selected(fixture, space, "page 1"));
  auto summary = icc_based::inspect(fixture.context(), content);
  ASSERT_TRUE(summary);
  // Each unreadable profile still yields one finding per selected space, in the order of
  // selection.
  ASSERT_EQ(summary->failures.size(), 3u);
  EXPECT_EQ(summary->failures[0].description,
            "ICCBased profile is shorter than the 20-byte header prefix required by this check");
  EXPECT_EQ(summary->failures[1].description, summary->failures[0].description);
  EXPECT_TRUE(summary->failures[2].description.starts_with("could not decode ICCBased profile stream: "));
  EXPECT_EQ(descriptions(summary->component_failures),
            (std::vector<std::string>{"ICCBased profile is too short to determine its data colour space",
                                      "ICCBased profile is too short to determine its data colour space",
                                      "could not decode the ICCBased profile colour space"}));

  // The 100-byte limit is below the 128-byte profile, so decoding exceeds it. Unlike bad data,
  // this aborts inspect with an IccDecodeLimit error instead of a finding.
  SafetyLimits small;
  small.max_decoded_stream_size = 100;
  auto big = test::minimal_document(1);
  big.add_stream("/N 3", icc_profile("mntr", "RGB ", 2));
  big.add("[/ICCBased 4 0 R]");
  test::InspectedDocument limited(big.bytes(), ValidationProfile::PdfA1b, small);
  ASSERT_TRUE(limited.loaded());
  ContentExecutionSummary uses;
  uses.selected_color_spaces.push_back(selected(limited, 5, "page 1"));
  auto error = icc_based::inspect(limited.context(), uses);
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().kind(), PdfErrorKind::IccDecodeLimit);
}

TEST(DeviceColour, FirstContextPerSpaceThroughBasesAndAlternates) {
  auto builder = test::minimal_document(1);
  builder.add("[/Indexed /DeviceRGB 1 <000000FFFFFF>]");                       // 4
  builder.add("[/Separation /Spot /DeviceCMYK 7 0 R]");                        // 5
  builder.add_stream("/N 1 /Alternate /DeviceGray", icc_profile("mntr", "GRAY", 2));  // 6
  builder.add("<< /FunctionType 2 /Domain [0 1] /N 1 >>");                     // 7
  builder.add("[/ICCBased 6 0 R]");                                            // 8
  builder.add("[/Indexed 9 0 R 1 <0000>]");                                    // 9: its own base
  builder.add("[/Pattern /DeviceRGB]");                                        // 10
  test::InspectedDocument fixture(builder.bytes(), ValidationProfile::PdfA1b);
  ASSERT_TRUE(fixture.loaded());
  ContentExecutionSummary content;
  // Object 9 is selected first but, being its own base, contributes no device space. The RGB
  // context therefore comes from CS0's base and not from the Pattern at CS4 selected later, since
  // only the first context per device space is kept.
  content.selected_color_spaces = {selected(fixture, 9, "page 1/CS9"), selected(fixture, 4, "page 1/CS0"),
                                   selected(fixture, 10, "page 1/CS4"), selected(fixture, 5, "page 1/CS1"),
                                   selected(fixture, 8, "page 1/CS2")};
  auto summary = icc_based::inspect(fixture.context(), content);
  ASSERT_TRUE(summary) << summary.error().to_string();
  // Suffixes name the route taken: the base of an Indexed space, the alternate of a Separation,
  // and the /Alternate of an ICCBased stream.
  EXPECT_EQ(summary->device_rgb_context, "page 1/CS0/Indexed base");
  EXPECT_EQ(summary->device_cmyk_context, "page 1/CS1/alternate");
  EXPECT_EQ(summary->device_gray_context, "page 1/CS2/alternate");

  // When content paints with the default DeviceGray, that context replaces the alternate found
  // through object 8.
  content.uses_default_gray = true;
  auto defaulted = icc_based::inspect(fixture.context(), content);
  ASSERT_TRUE(defaulted);
  EXPECT_EQ(defaulted->device_gray_context, "content default DeviceGray");

  // Nothing of this for PDF/UA, whose rules do not read it.
  auto ua = test::InspectedDocument(builder.bytes(), ValidationProfile::PdfUa1);
  // Under PDF/UA-1 the whole summary stays at its default value.
  EXPECT_EQ(*icc_based::inspect(ua.context(), content), IccBasedSummary{});
}

// Device colour reaches the rules whichever way content selects it, and a
// default colour space of the resources replaces the device space.
TEST(DeviceColour, ContentSelectionsWithAndWithoutDefaultSpaces) {
  // Each case builds its own document, and only failures whose rule id contains -DEVICE- are
  // compared.
  struct Case {
    const char* what;
    std::string color_spaces;  // entries of the page's /ColorSpace
    std::string content;
    std::optional<std::string> intent;  // output profile colour space
    std::vector<std::string> rules;
  };
  // DefaultRGB names object 5, the RGB profile that every case adds.
  const std::string default_rgb = "/DefaultRGB [/ICCBased 5 0 R]";
  const Case cases[] = {
      {"rg without an output intent", "", "0 0 1 rg 0 0 10 10 re f", std::nullopt, {"PDFA1B-DEVICE-RGB-001"}},
      {"RG against a grey output intent", "", "0 0 1 RG 0 0 m 9 9 l S", "GRAY", {"PDFA1B-DEVICE-RGB-001"}},
      {"k against an RGB output intent", "", "0 0 0 1 k 0 0 10 10 re f", "RGB ", {"PDFA1B-DEVICE-CMYK-001"}},
      {"g without an output intent", "", "0.5 g 0 0 10 10 re f", std::nullopt, {"PDFA1B-DEVICE-GRAY-001"}},
      {"rg with DefaultRGB", default_rgb, "0 0 1 rg 0 0 10 10 re f", std::nullopt, {}},
      {"rg against an RGB output intent", "", "0 0 1 rg 0 0 10 10 re f", "RGB ", {}},
      {"pattern over DeviceRGB", "/CS0 [/Pattern /DeviceRGB]", "/CS0 cs", std::nullopt, {"PDFA1B-DEVICE-RGB-001"}},
      {"pattern over DeviceRGB with DefaultRGB", "/CS0 [/Pattern /DeviceRGB] " + default_rgb, "/CS0 cs",
       std::nullopt, {}},
  };
  for (const Case& c : cases) {
    auto builder = test::minimal_document(1);
    // Object 4 holds the case's content and object 5 the profile used by DefaultRGB.
    const int content = builder.add_stream("", c.content);                         // 4
    builder.add_stream("/N 3", icc_profile("mntr", "RGB ", 2));                    // 5
    // Object 3 is the page from minimal_document, rewritten here to use this content and the
    // case's colour spaces.
    builder.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(content) +
                       " 0 R /Resources << /ColorSpace << " + c.color_spaces + " >> >> >>");
    // With an intent, the destination profile becomes object 6 and the catalog is rewritten to
    // point to it. A matching output colour space removes the device finding; a different one does
    // not.
    if (c.intent) {
      const int profile = builder.add_stream("/N 3", icc_profile("mntr", *c.intent, 2));
      builder.set(1, "<< /Type /Catalog /Pages 2 0 R /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 "
                     "/OutputConditionIdentifier (x) /DestOutputProfile " +
                         std::to_string(profile) + " 0 R >>] >>");
    }
    auto report = validate_bytes_with_mode(builder.bytes(), ValidationProfile::PdfA1b, ValidationOptions{},
                                           ValidationMode::Exhaustive);
    ASSERT_TRUE(report) << c.what << ": " << report.error().to_string();
    std::vector<std::string> rules;
    for (const ValidationFailure& f : report->failures) {
      if (f.rule_id.find("-DEVICE-") != std::string::npos) rules.push_back(f.rule_id);
    }
    EXPECT_EQ(rules, c.rules) << c.what;
  }
}

TEST(DeviceN, ComponentCountsAndColorants) {
  // Builds count names /Spot0, /Spot1 and so on, each preceded by a space.
  auto names = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += " /Spot" + std::to_string(i);
    return text;
  };
  auto builder = test::minimal_document(1);
  // Object 4 names the non-process colorant /Spot without /Colorants, giving a spot finding.
  // Object 5 uses process names only and gives none.
  builder.add("[/DeviceN [/Cyan /Magenta /Spot] /DeviceCMYK 8 0 R]");                        // 4
  builder.add("[/DeviceN [/Cyan /Magenta] /DeviceCMYK 8 0 R]");                              // 5
  // Object 6 has nine components, each listed in /Colorants with a null value.
  builder.add("[/DeviceN [" + names(9) + "] /DeviceCMYK 8 0 R << /Colorants << " + [&] {
    std::string colorants;
    for (int i = 0; i < 9; ++i) colorants += "/Spot" + std::to_string(i) + " null ";
    return colorants;
  }() + ">> >>]");                                                                           // 6: null counts as absent
  // This DeviceN sits directly inside a dictionary, so its findings carry no object id.
  builder.add("<< /ColorSpace << /CS0 [/DeviceN [" + names(33) + "] /DeviceRGB 8 0 R] >> >>");  // 7: direct
  builder.add("<< /FunctionType 2 /Domain [0 1] /N 1 >>");                                   // 8
  // /None needs no /Colorants entry and /Spot has one, so object 9 gives no finding.
  builder.add("[/DeviceN [/Spot /None] /DeviceCMYK 8 0 R << /Colorants << /Spot [/Separation /Spot /DeviceCMYK 8 0 R] >> >>]");  // 9
  test::InspectedDocument fixture(builder.bytes());
  ASSERT_TRUE(fixture.loaded());
  // With empty content, every DeviceN in the document is still inspected.
  auto summary = icc_based::inspect(fixture.context(), ContentExecutionSummary{});
  ASSERT_TRUE(summary) << summary.error().to_string();
  // Nine components fail only the PDF/A-1 list and 33 fail both lists; two or three components
  // pass both.
  EXPECT_EQ(summary->invalid_devicen_components,
            (std::vector<RuleFailure>{{"an object uses a DeviceN colour space with 9 components", PdfObjectId{6, 0}},
                                      {"an object uses a DeviceN colour space with 33 components", std::nullopt}}));
  EXPECT_EQ(summary->invalid_devicen_components_pdfa2,
            (std::vector<RuleFailure>{{"an object uses a DeviceN colour space with 33 components", std::nullopt}}));
  const std::string spot = "a DeviceN colour space has a spot colour without a matching /Colorants entry";
  EXPECT_EQ(summary->invalid_devicen_colorants,
            (std::vector<RuleFailure>{{spot, PdfObjectId{4, 0}}, {spot, PdfObjectId{6, 0}}, {spot, std::nullopt}}));

  // Used by content, the findings name where.
  ContentExecutionSummary content;
  // Once content selects object 4, a further finding naming that context is expected.
  content.selected_color_spaces = {selected(fixture, 4, "page 1/CS0")};
  auto used = icc_based::inspect(fixture.context(), content);
  ASSERT_TRUE(used);
  const RuleFailure expected{"page 1/CS0 uses a spot colour without a matching DeviceN /Colorants entry",
                             PdfObjectId{4, 0}};
  // The context-named finding appears exactly once, alongside the document-wide finding for the
  // same object.
  EXPECT_EQ(std::count(used->invalid_devicen_colorants.begin(), used->invalid_devicen_colorants.end(), expected), 1);
  // The DeviceN's alternate DeviceCMYK is also reached as device colour.
  EXPECT_EQ(used->device_cmyk_context, "page 1/CS0/alternate");
}

TEST(DeviceN, AMillionColorantsAreCounted) {
  std::string names;
  names.reserve(7'000'000);
  // A million names drawn from only a thousand distinct values. The reported count is of entries,
  // not of distinct names.
  for (int i = 0; i < 1'000'000; ++i) names += "/C" + std::to_string(i % 1000) + " ";
  auto builder = test::minimal_document(1);
  builder.add("[/DeviceN [" + names + "] /DeviceCMYK 5 0 R]");  // 4
  builder.add("<< /FunctionType 2 /Domain [0 1] /N 1 >>");       // 5
  test::InspectedDocument fixture(builder.bytes());
  ASSERT_TRUE(fixture.loaded());
  auto summary = icc_based::inspect(fixture.context(), ContentExecutionSummary{});
  ASSERT_TRUE(summary);
  // This is index 0 because object 4 is the only DeviceN in the document.
  EXPECT_EQ(summary->invalid_devicen_components_pdfa2.at(0).description,
            "an object uses a DeviceN colour space with 1000000 components");
}

TEST(Separations, GroupedByNameAndComparedByValue) {
  auto builder = test::minimal_document(1);
  builder.add("[/Separation /Gold /DeviceCMYK 8 0 R]");                                             // 4
  // Gold appears once with an indirect function and once with a direct one whose /Domain writes
  // 1.0 for 1. No finding is expected, so numbers compare by value.
  builder.add("[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1.0] /N 1 /C1 [0 0 0 1] >>]");  // 5: same values
  builder.add("[/Separation /Silver /DeviceCMYK 8 0 R]");                                           // 6
  // Silver differs only in its alternate space, the single inconsistency expected.
  builder.add("[/Separation /Silver /DeviceRGB 8 0 R]");                                            // 7: other alternate
  builder.add("<< /FunctionType 2 /Domain [0 1] /N 1 /C1 [0 0 0 1] >>");                            // 8
  builder.add_stream("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1]", "{ dup dup dup }");  // 9
  // Object 10 has one more space than object 9 and is expected to differ, while object 11 is
  // expected to equal object 9. The comparison therefore reads decoded data, with filters removed,
  // and extra white space alone makes a difference.
  builder.add_stream("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] /Filter /ASCIIHexDecode",
                     "7B20647570206475702064757020207D>");                                          // 10: "{ dup dup dup  }"
  builder.add_stream("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] /Filter /ASCIIHexDecode",
                     "7B206475702064757020647570207D>");                                           // 11
  // Copper pairs object 9 with object 11 and raises no finding.
  builder.add("[/Separation /Copper /DeviceCMYK 9 0 R]");                                           // 12
  builder.add("[/Separation /Copper /DeviceCMYK 11 0 R]");                                          // 13
  test::InspectedDocument fixture(builder.bytes());
  ASSERT_TRUE(fixture.loaded());
  auto summary = icc_based::inspect(fixture.context(), ContentExecutionSummary{});
  ASSERT_TRUE(summary) << summary.error().to_string();
  EXPECT_EQ(summary->inconsistent_separations,
            (std::vector<RuleFailure>{{"Separation /Silver has inconsistent alternate space or tint transform", {}}}));

  PdfObjectEquivalence equivalence(&fixture.document(), fixture.context().run.streams, 256);
  EXPECT_FALSE(*equivalence.equivalent_pdf_objects(fixture.object(9), fixture.object(10)));
  EXPECT_TRUE(*equivalence.equivalent_pdf_objects(fixture.object(9), fixture.object(11)));
}

TEST(Separations, SharedAndCyclicFunctionGraphsStayCheap) {
  // Two separate chains of stitching functions, 60 levels deep, each level
  // naming the next one twice: 2^60 paths, 60 pairs.
  auto builder = test::minimal_document(1);
  constexpr int levels = 60;
  // Chain a occupies objects 4 to 63 and chain b objects 64 to 123. Each level refers to the next
  // one twice, and the last level is a plain type 2 function.
  const int first_a = 4, first_b = first_a + levels;
  for (int chain : {first_a, first_b}) {
    for (int level = 0; level < levels; ++level) {
      const int next = chain + level + 1;
      builder.add(level + 1 == levels
                      ? "<< /FunctionType 2 /Domain [0 1] /N 1 >>"
                      : "<< /FunctionType 3 /Domain [0 1] /Functions [" + std::to_string(next) + " 0 R " +
                            std::to_string(next) + " 0 R] /Bounds [0.5] /Encode [0 1 0 1] >>");
    }
  }
  // first_a + 2 * levels is 124, the number this call itself receives, so the function refers to
  // itself.
  const int cyclic = builder.add("<< /FunctionType 3 /Functions [" + std::to_string(first_a + 2 * levels) + " 0 R] >>");
  builder.add("[/Separation /Deep /DeviceCMYK " + std::to_string(first_a) + " 0 R]");
  builder.add("[/Separation /Deep /DeviceCMYK " + std::to_string(first_b) + " 0 R]");
  builder.add("[/Separation /Loop /DeviceCMYK " + std::to_string(cyclic) + " 0 R]");
  // The second Loop space wraps the cyclic function in a direct one. Both pairs are expected to
  // agree, which can only finish if the comparison stops on cycles and does not walk each of the
  // 2^60 paths.
  builder.add("[/Separation /Loop /DeviceCMYK << /FunctionType 3 /Functions [" + std::to_string(cyclic) + " 0 R] >>]");
  test::InspectedDocument fixture(builder.bytes());
  ASSERT_TRUE(fixture.loaded());
  auto summary = icc_based::inspect(fixture.context(), ContentExecutionSummary{});
  ASSERT_TRUE(summary) << summary.error().to_string();
  EXPECT_TRUE(summary->inconsistent_separations.empty());
}

TEST(OutputIntents, RealProfilesThroughTheWholeRun) {
  // Adds one destination profile stream per entry, numbered from 4. It returns the rule id plus
  // message of each failure whose id contains OUTPUTINTENT.
  auto run = [](const std::vector<std::string>& profiles, ValidationProfile profile) {
    auto builder = test::minimal_document(1);
    std::string intents;
    for (const std::string& bytes : profiles) {
      int stream = builder.add_stream("/N 3", bytes);
      intents += "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (x) /DestOutputProfile " +
                 std::to_string(stream) + " 0 R >> ";
    }
    builder.set(1, "<< /Type /Catalog /Pages 2 0 R /OutputIntents [" + intents + "] >>");
    auto report = validate_bytes_with_mode(builder.bytes(), profile, ValidationOptions{}, ValidationMode::Exhaustive);
    EXPECT_TRUE(report) << report.error().to_string();
    std::vector<std::string> messages;
    for (const ValidationFailure& f : report->failures) {
      if (f.rule_id.find("OUTPUTINTENT") != std::string::npos) messages.push_back(f.rule_id + " " + f.message);
    }
    return messages;
  };
  const std::string v4 = icc_profile("mntr", "RGB ", 4, 2);
  // The version 4.2 profile fails the PDF/A-1 rule, and its message starts with the profile's
  // object, 4 0.
  EXPECT_EQ(run({v4}, ValidationProfile::PdfA1b),
            std::vector<std::string>{
                "PDFA1B-OUTPUTINTENT-001 4 0: ICC output profile has class \"mntr\", colour space \"RGB \", and "
                "version 4.2"});
  // The same profile passes under PDF/A-2.
  EXPECT_TRUE(run({v4}, ValidationProfile::PdfA2b).empty());
  // Two distinct indirect profiles, objects 4 and 5, fail the PDF/A-2 identity rule.
  EXPECT_EQ(run({v4, icc_profile("prtr", "CMYK", 2)}, ValidationProfile::PdfA2b),
            std::vector<std::string>{
                "PDFA2B-OUTPUTINTENT-IDENTITY-001 output intents reference different indirect destination profiles: "
                "4 0 and 5 0"});
}

}  // namespace
}  // namespace vellox
