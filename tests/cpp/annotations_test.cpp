/*
 * Tests the annotation inspector. Each test places annotations on the page of a minimal document,
 * optionally adds a structure tree that names their parent elements, runs annotations::inspect and
 * compares the finding lists it fills. The checks cover PDF/A subtype, flag, opacity, colour and
 * appearance rules for single annotations, and how shared, direct and non-dictionary entries of
 * /Annots are reported across pages. They also cover the /Tabs requirement, the rules for
 * structure nesting and alternate text, and whether /Contents gets a language from the structure
 * element or the catalog.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/prepared_document.hpp"
#include "vellox_validation/interactive/annotations.hpp"

namespace vellox {
namespace {

// Builds an indirect reference to generation 0, e.g. 5 gives "5 0 R".
std::string ref(int number) { return std::to_string(number) + " 0 R"; }

// Keeps only the descriptions, in order, so whole lists can be compared.
std::vector<std::string> descriptions(const std::vector<RuleFailure>& findings) {
  std::vector<std::string> out;
  for (const auto& finding : findings) out.push_back(finding.description);
  return out;
}

// One page (3) listing the given annotations, with /Tabs when asked.
test::PdfBuilder page_with(const std::vector<std::string>& annotations, const std::string& page_extra = "") {
  // Each annotation becomes its own object from 4 on, after the catalog, page tree and page of the
  // minimal document, and page 3 is rewritten to list them in the given order.
  auto builder = test::minimal_document();
  std::string annots;
  for (const std::string& body : annotations) annots += ref(builder.add(body)) + " ";
  builder.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] " + page_extra + " >>");
  return builder;
}

// catalog_lang is passed through to say whether the catalog has /Lang; only the /Contents language
// rule depends on it.
Result<AnnotationSummary> inspect(const test::PdfBuilder& builder, bool catalog_lang = false) {
  test::PreparedDocument prepared(builder);
  return annotations::inspect(prepared.context(), catalog_lang, InspectionNeed::Required);
}

TEST(Annotations, PdfaChecksOfOneAnnotation) {
  struct Case {
    std::string annotation;
    std::vector<std::string> findings;  // "list: detail" for every list hit
  };
  // Each case adds object 5 as an appearance stream after its one annotation, so this /AP names a
  // real form XObject.
  const std::string ap = "/AP << /N 5 0 R >>";
  // /F 4 is the Print bit alone and 6 adds bit 2, so that case lands in both flag lists; no /F
  // gives flags1 and missing flags, but a Popup without /F gives only flags1. A zero-area /Rect
  // needs no appearance, /D or an empty /AP dictionary breaks the entry rule, an /AP array yields
  // nothing, and /N as a state subdictionary is allowed only for a button field, whose /FT may
  // come from /Parent.
  const std::vector<Case> cases = {
      {"<< /Subtype /Text /F 4 /Rect [0 0 10 10] " + ap + " >>", {}},
      {"<< /Subtype /Polygon /F 4 /Rect [0 0 10 10] " + ap + " >>", {"subtype1"}},
      {"<< /Subtype /3D /F 4 /Rect [0 0 10 10] " + ap + " >>", {"subtype1", "subtype2"}},
      {"<< /F 4 /Rect [0 0 10 10] " + ap + " >>", {"subtype1", "subtype2"}},
      {"<< /Subtype /Popup /Rect [0 0 10 10] >>", {"flags1"}},
      {"<< /Subtype /Text /Rect [0 0 10 10] " + ap + " >>", {"flags1", "missing flags"}},
      {"<< /Subtype /Text /F 6 /Rect [0 0 10 10] " + ap + " >>", {"flags1", "flags2"}},
      {"<< /Subtype /Text /F 4 /CA 1.0 /Rect [0 0 10 10] " + ap + " >>", {}},
      {"<< /Subtype /Text /F 4 /CA 0.5 /Rect [0 0 10 10] " + ap + " >>", {"opacity"}},
      {"<< /Subtype /Link /F 4 /Rect [0 0 10 10] >>", {}},
      {"<< /Subtype /Square /F 4 /Rect [10 10 10 10] >>", {}},
      {"<< /Subtype /Square /F 4 /Rect [10 10 20 20] >>", {"missing ap"}},
      {"<< /Subtype /Square /F 4 /Rect [0 0 10 10] /AP << /N 5 0 R /D 5 0 R >> >>", {"ap entries"}},
      {"<< /Subtype /Square /F 4 /Rect [0 0 10 10] /AP << >> >>", {"ap entries"}},
      {"<< /Subtype /Square /F 4 /Rect [0 0 10 10] /AP [] >>", {}},
      {"<< /Subtype /Square /F 4 /Rect [0 0 10 10] /AP << /N << /On 5 0 R >> >> >>", {"normal"}},
      {"<< /Subtype /Widget /FT /Btn /F 4 /Rect [0 0 10 10] " + ap + " >>", {"button"}},
      {"<< /Subtype /Widget /Parent << /FT /Btn >> /F 4 /Rect [0 0 10 10] /AP << /N << /On 5 0 R >> >> >>", {}},
      {"<< /Subtype /Square /F 4 /C [1 0 0] /Rect [0 0 10 10] " + ap + " >>", {"colour"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.annotation);
    // /Tabs /S is given so that the page itself meets the tab rule in every case.
    auto builder = page_with({c.annotation}, "/Tabs /S");
    // Object 5 is the appearance stream.
    ASSERT_EQ(builder.add_stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", ""), 5);
    auto summary = inspect(builder);
    ASSERT_TRUE(summary) << summary.error().to_string();
    std::vector<std::string> found;
    // Records the name of each list that holds any finding; how many findings a list holds is not
    // compared.
    auto note = [&](const std::vector<RuleFailure>& list, const char* name) {
      if (!list.empty()) found.push_back(name);
    };
    note(summary->invalid_subtypes, "subtype1");
    note(summary->invalid_subtypes_pdfa2, "subtype2");
    note(summary->invalid_opacities, "opacity");
    note(summary->invalid_flags, "flags1");
    note(summary->invalid_flags_pdfa2, "flags2");
    note(summary->missing_flags_pdfa2, "missing flags");
    note(summary->missing_appearances_pdfa2, "missing ap");
    note(summary->color_uses, "colour");
    note(summary->invalid_appearance_entries, "ap entries");
    note(summary->invalid_button_appearances, "button");
    note(summary->invalid_other_appearances, "normal");
    // Both sides are sorted, so neither the order in which lists are noted nor the order of a
    // case's names matters.
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = c.findings;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
  }
}

TEST(Annotations, WalkContextsSharedAnnotationsAndTabs) {
  // Two pages, objects 3 and 4, so that the shared annotation can appear on both.
  auto builder = test::minimal_document(2);
  int shared = builder.add("<< /Subtype /Sound /F 4 /Rect [0 0 1 1] >>");
  // Page 1 lists the shared Sound annotation, a direct Movie annotation, the integer 42 and the
  // shared one again; /Tabs /R does not meet the /Tabs /S rule.
  builder.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Tabs /R /Annots [" + ref(shared) +
                     " << /Subtype /Movie /F 4 >> 42 " + ref(shared) + "] >>");
  builder.set(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + ref(shared) + "] >>");
  auto summary = inspect(builder);
  ASSERT_TRUE(summary) << summary.error().to_string();
  // The shared annotation is reported once, at its first place on page 1, and not again later on
  // page 1 or on page 2; the integer is skipped without a finding.
  EXPECT_EQ(descriptions(summary->invalid_subtypes),
            (std::vector<std::string>{"annotation 0 on page 1 has a missing or forbidden /Subtype",
                                      "annotation 1 on page 1 has a missing or forbidden /Subtype"}));
  // An annotation reached by reference carries its object id; the direct one has none.
  EXPECT_EQ(summary->invalid_subtypes[0].object_id, (PdfObjectId{static_cast<std::uint32_t>(shared), 0}));
  EXPECT_EQ(summary->invalid_subtypes[1].object_id, std::nullopt);
  EXPECT_EQ(descriptions(summary->pages_missing_tabs),
            (std::vector<std::string>{"page 1 has annotations but no /Tabs /S entry",
                                      "page 2 has annotations but no /Tabs /S entry"}));

  // /Annots that is not an array, or empty, needs no /Tabs and yields nothing.
  auto odd = test::minimal_document(2);
  odd.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots << /Subtype /Text >> >>");
  odd.set(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [] >>");
  auto none = inspect(odd);
  ASSERT_TRUE(none);
  // A non-array /Annots and an empty array each leave every list empty, so the summary equals a
  // default-constructed one.
  EXPECT_EQ(*none, AnnotationSummary{});
}

// A tagged document: the structure element 5 (of type `type`, role-mapped
// through /RoleMap) is the parent of the annotation with /StructParent 7.
test::PdfBuilder tagged(const std::string& annotation, const std::string& element_type,
                        const std::string& element_extra = "") {
  auto builder = page_with({annotation}, "/Tabs /S");
  // Objects: 4 the annotation, then the element, the tree root.
  int element = builder.add("<< /Type /StructElem /S /" + element_type + " " + element_extra + " >>");
  int kid = builder.add("<< /Nums [7 " + ref(element) + "] >>");
  // RoleMap sends MyLink through Custom to Link in two steps, while Loop and Loop2 map to each
  // other, so Loop never resolves to a standard type. The parent tree's own /Nums holds only key
  // 1, and key 7 is found in its kid.
  int root = builder.add("<< /Type /StructTreeRoot /RoleMap << /MyLink /Custom /Custom /Link /Loop /Loop2 /Loop2 /Loop "
                         ">> /ParentTree << /Nums [1 null] /Kids [" +
                         ref(kid) + "] >> >>");
  builder.set(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot " + ref(root) + " >>");
  return builder;
}

TEST(Annotations, StructureChecks) {
  struct Case {
    std::string annotation;
    std::string element_type;
    std::string element_extra;
    std::vector<std::string> details;
  };
  // /F 4 makes each annotation printed and visible, and the /Rect lies inside the 612 by 792 page,
  // so the rules apply unless a case changes one of these.
  const std::string rect = "/Rect [0 0 10 10] /F 4 /StructParent 7";
  // MyLink reaches Link through the role map, so a Link under it passes, while under the looping
  // Loop it fails both Link rules. A Text annotation needs an Annot parent and either /Contents or
  // the element's /Alt, and an empty /Contents string counts as missing. TrapNet and PrinterMark
  // findings are raised even under an Annot parent, and a Widget under P yields nothing.
  const std::vector<Case> cases = {
      {"<< /Subtype /Link " + rect + " /Contents (go) >>", "MyLink", "", {}},
      {"<< /Subtype /Link " + rect + " >>", "Loop", "", {"is not nested within a Link structure element",
                                                       "does not include a non-empty /Contents alternate description"}},
      {"<< /Subtype /Text " + rect + " >>", "Annot", "/Alt (note)", {}},
      {"<< /Subtype /Text " + rect + " /Contents () >>", "P", "",
       {"is not nested within an Annot structure element",
        "has neither a non-empty /Contents entry nor a non-empty /Alt entry in its enclosing structure element"}},
      {"<< /Subtype /TrapNet " + rect + " /Contents (x) >>", "Annot", "", {"is a visible, in-crop-box TrapNet annotation"}},
      {"<< /Subtype /PrinterMark " + rect + " >>", "Annot", "",
       {"is a visible, in-crop-box PrinterMark annotation included in logical structure"}},
      // Hidden, or sticking out of the crop box: exempt.
      {"<< /Subtype /Text /Rect [0 0 10 10] /F 6 /StructParent 7 >>", "P", "", {}},
      {"<< /Subtype /Text /Rect [600 0 613 10] /F 4 /StructParent 7 >>", "P", "", {}},
      {"<< /Subtype /Widget " + rect + " >>", "P", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.annotation);
    auto summary = inspect(tagged(c.annotation, c.element_type, c.element_extra));
    ASSERT_TRUE(summary) << summary.error().to_string();
    std::vector<std::string> found;
    for (const auto* list : {&summary->links_not_nested_in_link, &summary->links_missing_contents,
                             &summary->annotations_not_nested_in_annot, &summary->annotations_missing_contents_or_alt,
                             &summary->trapnet_annotations, &summary->printer_mark_annotations}) {
      // Strips the fixed prefix naming annotation 0 on page 1, so each case lists only the rule
      // wording, in the order of the lists above.
      for (const auto& finding : *list) found.push_back(finding.description.substr(std::string("annotation 0 on page 1 ").size()));
    }
    EXPECT_EQ(found, c.details);
  }
}

TEST(Annotations, ContentsLanguage) {
  // A tagged Text annotation with /Contents under an Annot element, so only the language rule is
  // in play.
  const std::string annotation = "<< /Subtype /Text /Rect [0 0 10 10] /F 4 /StructParent 7 /Contents (x) >>";
  auto without = inspect(tagged(annotation, "Annot"));
  ASSERT_TRUE(without);
  // Neither the element nor the catalog has /Lang, so the one finding is raised.
  EXPECT_EQ(descriptions(without->contents_language_failures),
            (std::vector<std::string>{"annotation 0 on page 1 has /Contents without a tagged-structure or catalog /Lang"}));
  auto element_lang = inspect(tagged(annotation, "Annot", "/Lang (en)"));
  ASSERT_TRUE(element_lang);
  EXPECT_TRUE(element_lang->contents_language_failures.empty());
  // The same document passes when inspect is told that the catalog has /Lang.
  auto catalog_lang = inspect(tagged(annotation, "Annot"), true);
  ASSERT_TRUE(catalog_lang);
  EXPECT_TRUE(catalog_lang->contents_language_failures.empty());
}

}  // namespace
}  // namespace vellox
