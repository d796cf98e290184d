/*
 * Exercises graphics::inspect and graphics::validate_graphics. inspect takes a loaded test
 * document plus a ContentExecutionSummary of what content actually used, and returns a
 * GraphicsSummary of per-rule RuleFailure lists. validate_graphics turns that summary into
 * ValidationFailures rule ids for a profile and an optional output-intent string. Each test builds
 * a small PDF with test::minimal_document and appends objects numbered after the page objects, as
 * the trailing number comments show. It loads the PDF through InspectedDocument, fills the usage
 * summary by hand, then compares whole vectors, so both the wording and the order of findings are
 * pinned.
 */
#include <gtest/gtest.h>

#include "tests/support/inspection_fixture.hpp"
#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/content/graphics.hpp"

namespace vellox {
namespace {

using content_support::ExtGStateUse;
using content_support::XObjectUse;

// Drops the object ids, so a test can pin only the wording and order of findings whose ids it does
// not check.
std::vector<std::string> descriptions(const std::vector<RuleFailure>& findings) {
  std::vector<std::string> out;
  for (const RuleFailure& f : findings) out.push_back(f.description);
  return out;
}

// Pairs a generation-0 indirect key for the given object number with that object as the fixture
// resolved it.
ExtGStateUse used_state(const test::InspectedDocument& fixture, std::uint32_t number) {
  return ExtGStateUse{ResourceKey::indirect({number, 0}), fixture.object(number)};
}

TEST(UsedExtGStates, EveryRestrictedParameter) {
  auto builder = test::minimal_document(1);
  // Object 4 mixes values that pass (/CA 1.0, /TR2 /Default, /SMask /None, /RI /Perceptual) with
  // ones that fail (/ca 0.5, /BM /Multiply, /TR). The lists below show which side each value falls
  // on.
  builder.add("<< /Type /ExtGState /CA 1.0 /ca 0.5 /BM /Multiply /TR /Identity /TR2 /Default /SMask /None "
              "/RI /Perceptual >>");                                                              // 4
  // Object 5 covers other value forms: a blend-mode array, a /TR2 reference to the function at 6,
  // an inline soft-mask dictionary, a name where /ca expects a number, and /HTP.
  builder.add("<< /Type /ExtGState /BM [/Foo /Normal] /TR2 6 0 R /SMask << /S /Luminosity >> /CA 1 /ca /Half /HTP [0 0] "
              "/RI /Vivid >>");                                                                   // 5
  builder.add("<< /FunctionType 2 /Domain [0 1] /N 1 >>");                                        // 6
  test::InspectedDocument fixture(builder.bytes(), ValidationProfile::PdfA1b);
  ASSERT_TRUE(fixture.loaded());
  ContentExecutionSummary content;
  // ExtGState 4 is listed twice, yet each finding for 4 appears once, so a repeated use of one
  // object is not reported twice.
  content.extgstates = {used_state(fixture, 4), used_state(fixture, 5), used_state(fixture, 4)};
  // Intents that the content summary already flagged come first in rendering_intents and carry no
  // object id, ahead of those read from ExtGStates.
  content.invalid_rendering_intents = {{"Loud", "page 1"}};
  auto summary = graphics::inspect(fixture.context(), content);
  ASSERT_TRUE(summary) << summary.error().to_string();
  const PdfObjectId four{4, 0}, five{5, 0};
  EXPECT_EQ(summary->transfer_functions, (std::vector<RuleFailure>{{"used ExtGState dictionary contains /TR", four}}));
  EXPECT_EQ(summary->transfer_functions_2,
            (std::vector<RuleFailure>{{"used ExtGState dictionary has /TR2 other than /Default", five}}));
  EXPECT_EQ(summary->extgstate_soft_masks,
            (std::vector<RuleFailure>{{"used ExtGState dictionary has /SMask other than /None", five}}));
  // From the array [/Foo /Normal] only /Foo is reported. /Multiply fails the PDF/A-1 set but is
  // absent from blend_modes_pdfa2 below.
  EXPECT_EQ(descriptions(summary->blend_modes),
            (std::vector<std::string>{"used ExtGState dictionary has /BM /Multiply outside PDF/A-1's allowed set",
                                      "used ExtGState dictionary has /BM /Foo outside PDF/A-1's allowed set"}));
  EXPECT_EQ(summary->blend_modes_pdfa2,
            (std::vector<RuleFailure>{{"used ExtGState dictionary has unsupported blend mode /Foo", five}}));
  // /CA 1.0 and /CA 1 both count as 1, so neither produces a stroke-alpha finding.
  EXPECT_TRUE(summary->stroke_alpha.empty());
  // Only the numeric 0.5 of object 4 is reported; the name /Half in object 5 yields no fill-alpha
  // finding.
  EXPECT_EQ(summary->fill_alpha,
            (std::vector<RuleFailure>{{"used ExtGState dictionary has fill alpha 0.5 instead of 1", four}}));
  EXPECT_EQ(summary->rendering_intents,
            (std::vector<RuleFailure>{{"content in page 1 uses rendering intent /Loud", std::nullopt},
                                      {"used ExtGState uses rendering intent /Vivid", five}}));
  // Used, and again as one of the document's ExtGStates.
  EXPECT_EQ(descriptions(summary->extgstate_htp),
            (std::vector<std::string>{"a used ExtGState dictionary contains /HTP",
                                      "an ExtGState dictionary contains /HTP"}));
}

TEST(Halftones, EveryExtGStateOfTheFileAndTheirComponents) {
  auto builder = test::minimal_document(1);
  // The page's resources name the unused ExtGStates 5 and 9 (neither says
  // /Type); 4 is a type 5 halftone whose Loop component is the halftone
  // itself.
  builder.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /ExtGState << /GS0 5 0 R "
                 "/GS1 << /HT 8 0 R >> /GS2 9 0 R >> >> >>");
  // Halftone 4's components are /Default (6) without a transfer function, /Cyan (7) with one, an
  // inline /Spot without one, and /Loop pointing back at 4.
  builder.add("<< /Type /Halftone /HalftoneType 5 /HalftoneName (h) /Default 6 0 R /Cyan 7 0 R "
              "/Spot << /HalftoneType 1 /Frequency 60 /Angle 0 /SpotFunction /Round >> /Loop 4 0 R >>");  // 4
  builder.add("<< /HT 4 0 R >>");                                                                         // 5
  builder.add("<< /HalftoneType 1 /Frequency 60 /Angle 0 /SpotFunction /Round >>");                       // 6
  builder.add("<< /HalftoneType 1 /Frequency 60 /Angle 0 /SpotFunction /Round /TransferFunction /Identity >>");  // 7
  builder.add("<< /HalftoneType 3 /TransferFunction /Identity >>");                                       // 8
  builder.add("<< /HT 4 0 R /HTP [1 1] >>");                                                              // 9: same halftone
  test::InspectedDocument fixture(builder.bytes(), ValidationProfile::PdfA2b);
  ASSERT_TRUE(fixture.loaded());
  // The content summary is empty, so these findings come from the file's ExtGStates and halftones
  // themselves, not from recorded uses.
  auto summary = graphics::inspect(fixture.context(), ContentExecutionSummary{});
  ASSERT_TRUE(summary) << summary.error().to_string();
  // ExtGStates 5 and 9 both reference halftone 4, but only 9 has /HTP. The inline /GS1 dictionary
  // contributes halftone 8.
  EXPECT_EQ(summary->extgstate_htp, (std::vector<RuleFailure>{{"an ExtGState dictionary contains /HTP", PdfObjectId{9, 0}}}));
  EXPECT_EQ(summary->halftone_types,
            (std::vector<RuleFailure>{{"a halftone dictionary has /HalftoneType 3 instead of 1 or 5", PdfObjectId{8, 0}}}));
  // Once as the halftone, once as its own Loop component (which is not
  // descended into again).
  EXPECT_EQ(summary->halftone_names,
            (std::vector<RuleFailure>{{"a halftone dictionary contains /HalftoneName", PdfObjectId{4, 0}},
                                      {"a halftone dictionary contains /HalftoneName", PdfObjectId{4, 0}}}));
  // /Cyan is flagged for having a /TransferFunction, while /Spot and /Loop are flagged for lacking
  // one. /Default, which also lacks one, is not flagged. The inline /Spot has no object id, and
  // the type 3 root halftone 8 is flagged for its /TransferFunction /Identity.
  EXPECT_EQ(summary->halftone_transfer_functions,
            (std::vector<RuleFailure>{{"a /Cyan halftone has an invalid /TransferFunction entry", PdfObjectId{7, 0}},
                                      {"a /Loop halftone has an invalid /TransferFunction entry", PdfObjectId{4, 0}},
                                      {"a /Spot halftone has an invalid /TransferFunction entry", std::nullopt},
                                      {"a root halftone has an invalid /TransferFunction entry", PdfObjectId{8, 0}}}));
}

TEST(Transparency, PagesFormsAndImages) {
  auto builder = test::minimal_document(2);
  // Page 3 declares a transparency group without /CS and page 4 one with /DeviceRGB, so only page
  // 3 should be reported for a missing blending space.
  builder.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Group << /S /Transparency >> >>");
  builder.set(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Group << /S /Transparency /CS /DeviceRGB >> >>");
  // Image 5 is painted and names image 7 as its soft mask.
  builder.add_stream("/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "
                     "/SMask 7 0 R /Intent /Vivid", "x");                                          // 5
  builder.add_stream("/Subtype /Form /BBox [0 0 1 1] /Group << /S /Transparency >>", "");           // 6
  // Image 7 also has /Intent /Vivid, but it is marked only as a soft mask and not painted, so
  // rendering_intents holds only image 5.
  builder.add_stream("/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "
                     "/RI /Perceptual /Intent /Vivid", "x");                                       // 7
  test::InspectedDocument fixture(builder.bytes(), ValidationProfile::PdfA1b);
  ASSERT_TRUE(fixture.loaded());
  ContentExecutionSummary content;
  // Page numbers 1 and 2; the findings report them as page objects 3 and 4.
  content.pages_with_transparency = {1, 2};
  for (std::uint32_t number : {5u, 6u, 7u}) {
    XObjectUse use{ResourceKey::indirect({number, 0}), fixture.object(number)};
    use.painted = number != 7;
    use.soft_mask = number == 7;
    content.xobjects.emplace(use.key, use);
  }
  auto summary = graphics::inspect(fixture.context(), content);
  ASSERT_TRUE(summary) << summary.error().to_string();
  // Image 7 has no /SMask of its own, so only image 5 is listed.
  EXPECT_EQ(summary->xobject_soft_masks,
            (std::vector<RuleFailure>{{"invoked XObject dictionary contains /SMask", PdfObjectId{5, 0}}}));
  EXPECT_EQ(summary->rendering_intents,
            (std::vector<RuleFailure>{{"invoked image uses rendering intent /Vivid", PdfObjectId{5, 0}}}));
  // The invoked form's group is listed ahead of the two page groups.
  EXPECT_EQ(summary->transparency_groups,
            (std::vector<RuleFailure>{{"invoked Form contains a transparency group", PdfObjectId{6, 0}},
                                      {"page contains a transparency group", PdfObjectId{3, 0}},
                                      {"page contains a transparency group", PdfObjectId{4, 0}}}));
  EXPECT_EQ(summary->pages_with_transparency_missing_cs,
            (std::vector<RuleFailure>{
                {"page contains transparency without a /Group /CS blending colour space", PdfObjectId{3, 0}}}));

  // Without an output intent the group must name its blending space;
  // PDF/A-1 forbids the group outright.
  auto rules = [&](ValidationProfile profile, std::optional<std::string> output) {
    // A fresh ValidationFailures per call keeps each returned id list to one profile and
    // output-intent combination.
    ValidationFailures failures;
    graphics::validate_graphics(profile, *summary, content, output, failures);
    std::vector<std::string> ids;
    for (const ValidationFailure& f : failures.entries) ids.push_back(f.rule_id);
    return ids;
  };
  // The rule ids keep the PDFA1B prefix under PDF/A-2b, so an id does not name the profile it was
  // raised under.
  EXPECT_EQ(rules(ValidationProfile::PdfA2b, std::nullopt),
            (std::vector<std::string>{"PDFA1B-RENDERING-INTENT-001", "PDFA1B-TRANSPARENCY-GROUP-CS-001"}));
  // When an output-intent string is given, the page group without /CS no longer yields
  // PDFA1B-TRANSPARENCY-GROUP-CS-001.
  EXPECT_EQ(rules(ValidationProfile::PdfA2b, "RGB "), std::vector<std::string>{"PDFA1B-RENDERING-INTENT-001"});
  // PDF/A-1b adds the XObject soft-mask and transparency-group rules, and with an output intent it
  // raises no group-CS rule either.
  EXPECT_EQ(rules(ValidationProfile::PdfA1b, "RGB "),
            (std::vector<std::string>{"PDFA1B-RENDERING-INTENT-001", "PDFA1B-XOBJECT-SMASK-001",
                                      "PDFA1B-TRANSPARENCY-GROUP-001"}));
}

TEST(UsedExtGStates, OverprintOfIccCmykIsAPdfA2Rule) {
  // An empty GraphicsSummary leaves the content summary as the only source of findings.
  GraphicsSummary none;
  ContentExecutionSummary content;
  content.icc_cmyk_overprint = {{"page 1 paints ICCBased CMYK with overprint mode 1 and enabled overprinting", {}}};
  ValidationFailures a2, a1;
  graphics::validate_graphics(ValidationProfile::PdfA2b, none, content, "CMYK", a2);
  graphics::validate_graphics(ValidationProfile::PdfA1b, none, content, "CMYK", a1);
  ASSERT_EQ(a2.entries.size(), 1u);
  EXPECT_EQ(a2.entries[0].rule_id, "PDFA1B-ICCBased-CMYK-OVERPRINT-001");
  // The same ICCBased CMYK overprint finding raises nothing under PDF/A-1b.
  EXPECT_TRUE(a1.entries.empty());
}

}  // namespace
}  // namespace vellox
