/*
 * Runs forms::inspect on small PDFs made with the test builder and checks which FormSummary lists
 * gain findings. Each case builds a document and prepares it under the PDF/UA-1 profile through
 * PreparedDocument. ref, with_acro_form and inspect supply object references, a catalog with an
 * AcroForm, and the prepared run. The cases cover /NeedAppearances, dynamic XFA, the field tree
 * walk with /TU and /Lang, and widget annotations. Two cases shrink SafetyLimits so that inspect
 * returns an error kind instead of a summary.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/prepared_document.hpp"
#include "vellox_validation/interactive/forms.hpp"

namespace vellox {
namespace {

// Builds the indirect reference text at generation 0, e.g. 7 gives "7 0 R".
std::string ref(int number) { return std::to_string(number) + " 0 R"; }

// Keeps only the description texts, so a whole list of findings can be compared to expected
// strings in one assertion.
std::vector<std::string> descriptions(const std::vector<RuleFailure>& findings) {
  std::vector<std::string> out;
  for (const auto& finding : findings) out.push_back(finding.description);
  return out;
}

// Uses default SafetyLimits unless a case passes tighter ones, and asks for the form data as
// required.
Result<FormSummary> inspect(const test::PdfBuilder& builder, SafetyLimits limits = {}) {
  test::PreparedDocument prepared(builder, ValidationProfile::PdfUa1, limits);
  return forms::inspect(prepared.context(), InspectionNeed::Required);
}

// A catalog whose /AcroForm (object 4) has the given entries.
test::PdfBuilder with_acro_form(const std::string& entries, const std::string& catalog_extra = "") {
  auto builder = test::minimal_document();
  // add returns the new object number, which is 4 right after the minimal document; the object ids
  // asserted below rely on this.
  int form = builder.add("<< " + entries + " >>");
  // Replaces object 1 so the catalog points at the new form; catalog_extra lands inside the same
  // catalog dictionary.
  builder.set(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm " + ref(form) + " " + catalog_extra + " >>");
  return builder;
}

TEST(Forms, NeedAppearances) {
  // Only true or the number 1 give a finding; false, null and an absent key give none.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/NeedAppearances false", false}, {"/NeedAppearances null", false}, {"", false},
      {"/NeedAppearances true", true},   {"/NeedAppearances 1", true},
  };
  for (const auto& [entries, fails] : cases) {
    SCOPED_TRACE(entries);
    auto summary = inspect(with_acro_form("/Fields [] " + entries));
    ASSERT_TRUE(summary);
    ASSERT_EQ(summary->invalid_need_appearances.size(), fails ? 1u : 0u);
    if (fails) {
      // The finding points at the AcroForm dictionary itself, object 4.
      EXPECT_EQ(summary->invalid_need_appearances[0].object_id, (PdfObjectId{4, 0}));
    }
  }
}

// Wraps a body in the XDP root element, so each packet is well-formed XML except where a case
// breaks it on purpose.
std::string xfa_packet(const std::string& body) {
  return "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">" + body + "</xdp:xdp>";
}

TEST(Forms, DynamicXfa) {
  const std::string dynamic = xfa_packet("<config><present><dynamicRender>required</dynamicRender></present></config>");
  const std::string spaced = xfa_packet("<config><dynamicRender> required</dynamicRender></config>");
  const std::string capital = xfa_packet("<config><dynamicRender>Required</dynamicRender></config>");
  const std::string plain = xfa_packet("<config/>");
  struct Case {
    std::vector<std::string> packets;  // streams, in order
    std::string layout;                // the XFA value, with %0 %1 ... for the streams
    bool dynamic;
  };
  // Only the exact text required makes the form dynamic: a leading space, a capital R, unclosed
  // XML or stray leading bytes do not.
  const std::vector<Case> cases = {
      {{dynamic}, "%0", true},
      {{spaced}, "%0", false},
      {{capital}, "%0", false},
      {{"<unclosed>"}, "%0", false},
      {{"\xFF\xFE<a/>"}, "%0", false},
      // The config packet decides when there is one.
      {{plain, dynamic}, "[(config) %0 (template) %1]", false},
      {{dynamic}, "[(template) %0]", true},
      {{plain, dynamic}, "[(preamble) %0 (template) %1]", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    auto builder = test::minimal_document();
    std::string layout = c.layout;
    for (std::size_t i = 0; i < c.packets.size(); ++i) {
      int stream = builder.add_stream("", c.packets[i]);
      std::string mark = std::to_string(i);
      mark.insert(mark.begin(), '%');
      // Swaps each %i marker for the stream just added: with streams 4 and 5, [(config) %0
      // (template) %1] becomes [(config) 4 0 R (template) 5 0 R].
      layout.replace(layout.find(mark), mark.size(), ref(stream));
    }
    int form = builder.add("<< /Fields [] /XFA " + layout + " >>");
    builder.set(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm " + ref(form) + " >>");
    auto summary = inspect(builder);
    ASSERT_TRUE(summary) << summary.error().to_string();
    EXPECT_EQ(summary->dynamic_xfa_forms.size(), c.dynamic ? 1u : 0u);
  }

  // A packet past the decoded-size limit ends the run.
  auto builder = test::minimal_document();
  // 300 spaces plus the wrapper decode to more than the 100-byte limit set below.
  int big = builder.add_stream("", xfa_packet(std::string(300, ' ')));
  int form = builder.add("<< /Fields [] /XFA " + ref(big) + " >>");
  builder.set(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm " + ref(form) + " >>");
  SafetyLimits limits;
  limits.max_decoded_stream_size = 100;
  auto over = inspect(builder, limits);
  // Over the limit, the whole inspection fails with XfaDecodeLimit rather than adding a finding.
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind(), PdfErrorKind::XfaDecodeLimit);
}

TEST(Forms, FieldTreeWalkAndTuLanguage) {
  auto builder = test::minimal_document();
  // 4: a field whose second kid refers back to it; 5: its kid with /TU;
  // 6: a bare widget kid (no /T) with /TU, not a field.
  builder.add("<< /T (a) /TU (A) /Kids [6 0 R 5 0 R 4 0 R] >>");
  builder.add("<< /T (b) /TU (B) /Parent 4 0 R >>");
  builder.add("<< /Parent 4 0 R /TU (C) /Subtype /Widget >>");
  // The second field is inline and has no /TU, so it adds no finding.
  builder.set(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R << /T (d) >>] >> >>");
  auto summary = inspect(builder);
  ASSERT_TRUE(summary) << summary.error().to_string();
  // Children are numbered by their position in /Kids, so object 5, at index 1, is child 1 even
  // though index 0 is skipped.
  EXPECT_EQ(descriptions(summary->tu_language_failures),
            (std::vector<std::string>{"AcroForm field 0 has /TU without an associated structure or catalog /Lang",
                                      "AcroForm field 0 child 1 has /TU without an associated structure or catalog /Lang"}));
  EXPECT_EQ(summary->tu_language_failures[1].object_id, (PdfObjectId{5, 0}));

  // A catalog /Lang covers every /TU and clears both findings.
  builder.set(1, "<< /Type /Catalog /Pages 2 0 R /Lang (en) /AcroForm << /Fields [4 0 R] >> >>");
  auto with_lang = inspect(builder);
  ASSERT_TRUE(with_lang);
  EXPECT_TRUE(with_lang->tu_language_failures.empty());

  // A chain of fields deeper than the reference depth.
  auto deep = test::minimal_document();
  // Adds objects 4 to 9, each listing the next as its only kid; 9 points at 10, which is never
  // added.
  for (int i = 0; i < 6; ++i) deep.add("<< /T (f) /Kids [" + ref(5 + i) + "] >>");
  deep.set(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>");
  SafetyLimits limits;
  limits.max_reference_depth = 3;
  // With a depth of 3, the chain of six is too deep, so inspect returns a ReferenceDepth error
  // instead of a summary.
  auto too_deep = inspect(deep, limits);
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().kind(), PdfErrorKind::ReferenceDepth);
}

TEST(Forms, Widgets) {
  struct Case {
    std::string widget;
    std::vector<std::string> lists;
  };
  // Each widget becomes object 4. Through /StructParent 0 and the parent tree it sits under the
  // Form element, object 5. The lists name the summary lists expected to be non-empty.
  const std::vector<Case> cases = {
      {"<< /Subtype /Widget /Rect [0 0 10 10] /AP << /N 5 0 R >> /TU (x) /StructParent 0 >>", {}},
      // No appearance, but no area either.
      {"<< /Subtype /Widget /Rect [0 0 0 0] /TU (x) /StructParent 0 >>", {}},
      {"<< /Subtype /Widget /Rect [0 0 10 10] /TU (x) /StructParent 0 >>", {"appearance"}},
      // The /TU inherited from the parent field.
      {"<< /Subtype /Widget /Rect [0 0 10 10] /AP << >> /Parent << /FT /Btn /TU (check) >> /StructParent 0 >>", {}},
      {"<< /Subtype /Widget /Rect [0 0 10 10] /AP << >> /TU () /StructParent 0 >>", {"tu"}},
      {"<< /Subtype /Widget /Rect [0 0 10 10] /AP << >> /TU (x) >>", {"form tag"}},
      // Hidden: exempt from the structure rules, not from the appearance rule.
      {"<< /Subtype /Widget /Rect [0 0 10 10] /F 2 >>", {"appearance"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widget);
    auto builder = test::minimal_document();
    builder.add(c.widget);
    builder.add("<< /Type /StructElem /S /Form >>");
    // Parent tree entry 0 maps to object 5, which places a widget with /StructParent 0 under the
    // Form element.
    builder.add("<< /Type /StructTreeRoot /ParentTree << /Nums [0 5 0 R] >> >>");
    builder.set(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 6 0 R >>");
    // The page's /Annots is how the widget is reached.
    builder.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>");
    auto summary = inspect(builder);
    ASSERT_TRUE(summary) << summary.error().to_string();
    std::vector<std::string> lists;
    // Collects names in a fixed order so the vector compares directly with each case's list.
    if (!summary->widgets_without_appearances.empty()) lists.push_back("appearance");
    if (!summary->widgets_missing_tu_or_alt.empty()) lists.push_back("tu");
    if (!summary->widgets_not_nested_in_form.empty()) lists.push_back("form tag");
    EXPECT_EQ(lists, c.lists);
  }
}

TEST(Forms, WidgetFindingTexts) {
  auto builder = test::minimal_document();
  builder.add("<< /Subtype /Widget /Rect [0 0 10 10] >>");
  // The Text annotation at index 0 shifts the widget to annotation 1; pages are counted from 1.
  builder.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [<< /Subtype /Text >> 4 0 R] >>");
  auto summary = inspect(builder);
  ASSERT_TRUE(summary);
  EXPECT_EQ(descriptions(summary->widgets_without_appearances),
            (std::vector<std::string>{"Widget annotation 1 on page 1 has no appearance dictionary"}));
  EXPECT_EQ(descriptions(summary->widgets_missing_tu_or_alt),
            (std::vector<std::string>{"Widget annotation 1 on page 1 has neither a non-empty inherited /TU entry nor a "
                                      "non-empty /Alt entry in its enclosing structure element"}));
  EXPECT_EQ(descriptions(summary->widgets_not_nested_in_form),
            (std::vector<std::string>{"Widget annotation 1 on page 1 is not nested within a Form structure element"}));
  // The finding points at the widget object, 4.
  EXPECT_EQ(summary->widgets_not_nested_in_form[0].object_id, (PdfObjectId{4, 0}));
}

}  // namespace
}  // namespace vellox
