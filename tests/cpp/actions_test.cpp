/*
 * Tests the action inspector on small documents built in memory: each test assembles objects with
 * a PdfBuilder, prepares them under the PDF/A-2b profile and runs actions::inspect, then checks
 * which finding lists gain entries and with what descriptions. The cases cover forbidden and named
 * action types, media clips, /Next chains given as references, cycles or arrays, outline trees,
 * page, annotation and form-field triggers, and the file specifications of remote actions. They
 * also cover the object-count and reference-depth limits that end a walk with an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/prepared_document.hpp"
#include "vellox_validation/interactive/actions.hpp"

namespace vellox {
namespace {

// Builds an indirect reference to generation 0, e.g. 7 gives "7 0 R".
std::string ref(int number) { return std::to_string(number) + " 0 R"; }

// Keeps only the descriptions, in order, so a test can compare a whole list of findings, path
// wording included.
std::vector<std::string> descriptions(const std::vector<RuleFailure>& findings) {
  std::vector<std::string> out;
  for (const auto& finding : findings) out.push_back(finding.description);
  return out;
}

// Prepares the builder's document under PDF/A-2b with the given limits, a default-constructed
// SafetyLimits unless a test passes its own, and runs the inspector with the Required need.
Result<ActionSummary> inspect(const test::PdfBuilder& builder, SafetyLimits limits = {}) {
  test::PreparedDocument prepared(builder, ValidationProfile::PdfA2b, limits);
  return actions::inspect(prepared.context(), InspectionNeed::Required);
}

// A catalog whose /OpenAction is `action`.
test::PdfBuilder opening(const std::string& action) {
  // Object 1 of the minimal document is the catalog; the replacement keeps /Pages 2 0 R so the
  // page tree stays intact while the action sits directly in /OpenAction.
  auto builder = test::minimal_document();
  builder.set(1, "<< /Type /Catalog /Pages 2 0 R /OpenAction " + action + " >>");
  return builder;
}

TEST(Actions, TypesNamedActionsAndMediaClips) {
  // Each flag says whether the matching list must gain exactly one entry for this action: the
  // PDF/A-1 type list, the PDF/A-2 type list, the named-action list and the two media-clip lists.
  struct Case {
    std::string action;
    bool pdfa1_type, pdfa2_type, named, clip_ct, clip_alt;
  };
  // GoToE is forbidden only in the PDF/A-1 list; a dictionary without /S lands in both type lists;
  // of the named actions /Print is flagged and /NextPage is not; a clip with no /CT whose /Alt
  // pairs a language with an empty text is in both clip lists, while one with /CT and an empty
  // /Alt array is in neither.
  const std::vector<Case> cases = {
      {"<< /S /GoTo /D [3 0 R /Fit] >>", false, false, false, false, false},
      {"<< /S /JavaScript /JS (x) >>", true, true, false, false, false},
      {"<< /S /Launch >>", true, true, false, false, false},
      {"<< /S /GoToE >>", true, false, false, false, false},
      {"<< /Type /Action >>", true, true, false, false, false},
      {"<< /S /Named /N /Print >>", false, false, true, false, false},
      {"<< /S /Named /N /NextPage >>", false, false, false, false, false},
      {"<< /S /Rendition /R << /S /MR /C << /Alt [(en) ()] >> >> >>", true, true, false, true, true},
      {"<< /S /Rendition /R << /S /MR /C << /CT (video/mp4) /Alt [] >> >> >>", true, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    auto summary = inspect(opening(c.action));
    ASSERT_TRUE(summary) << summary.error().to_string();
    EXPECT_EQ(summary->invalid_action_types.size(), c.pdfa1_type ? 1u : 0u);
    EXPECT_EQ(summary->invalid_action_types_pdfa2.size(), c.pdfa2_type ? 1u : 0u);
    EXPECT_EQ(summary->invalid_named_actions.size(), c.named ? 1u : 0u);
    EXPECT_EQ(summary->media_clips_missing_ct.size(), c.clip_ct ? 1u : 0u);
    EXPECT_EQ(summary->media_clips_missing_alt.size(), c.clip_alt ? 1u : 0u);
  }
  // The description names where the action was found, here the catalog's /OpenAction.
  auto summary = inspect(opening("<< /S /Launch >>"));
  ASSERT_TRUE(summary);
  EXPECT_EQ(descriptions(summary->invalid_action_types),
            (std::vector<std::string>{"catalog /OpenAction has a missing or forbidden /S"}));
}

TEST(Actions, NextChainsAreWalkedOnceAtOneDepth) {
  // A /Next chain much longer than the reference depth, ending in a cycle,
  // and a shared action reached twice.
  auto builder = test::minimal_document();
  // Objects 4 to 43 each point to the next and the last points back to 4, so the chain is a
  // 40-long cycle, far past the depth limit of 8 set below.
  const int first = 4, count = 40;
  for (int i = 0; i < count; ++i) {
    int next = i + 1 < count ? first + i + 1 : first;
    builder.add("<< /S /Launch /Next " + ref(next) + " >>");
  }
  // /AA /WC reaches object 4 a second time, /WS is not a dictionary and the unknown key /XX holds
  // a Launch action; the count of 40 below shows that the shared chain is reported once and that
  // /XX is not read as a trigger.
  builder.set(1, "<< /Type /Catalog /Pages 2 0 R /OpenAction " + ref(first) + " /AA << /WC " + ref(first) +
                     " /WS [1 2] /XX << /S /Launch >> >> >>");
  SafetyLimits limits;
  limits.max_reference_depth = 8;
  auto summary = inspect(builder, limits);
  ASSERT_TRUE(summary) << summary.error().to_string();
  // Success under a depth limit of 8 shows that following /Next does not add depth, and the cycle
  // ends the walk instead of repeating it.
  EXPECT_EQ(summary->invalid_action_types.size(), static_cast<std::size_t>(count));
  // The third action in the chain carries its path, one /Next per step from the opening action.
  EXPECT_EQ(summary->invalid_action_types[2].description,
            "catalog /OpenAction /Next /Next has a missing or forbidden /S");
  EXPECT_EQ(descriptions(summary->catalog_with_additional_actions),
            (std::vector<std::string>{"document catalog contains /AA"}));

  // An array /Next names each element by its index: the Launch at [0] and the Hide at [1] are
  // flagged, while the GoTo that holds the array and the URI chained after the Hide are not.
  auto array = opening("<< /S /GoTo /Next [<< /S /Launch >> << /S /Hide /Next << /S /URI >> >>] >>");
  auto from_array = inspect(array);
  ASSERT_TRUE(from_array);
  EXPECT_EQ(descriptions(from_array->invalid_action_types),
            (std::vector<std::string>{"catalog /OpenAction /Next[0] has a missing or forbidden /S",
                                      "catalog /OpenAction /Next[1] has a missing or forbidden /S"}));

  // Past max_object_count actions the walk stops with the limit error.
  SafetyLimits few;
  few.max_object_count = 200;
  auto long_chain = test::minimal_document();
  // Builds 251 nested direct GoTo actions, innermost first, which is more than the 200-object
  // limit set above.
  std::string chain = "<< /S /GoTo >>";
  for (int i = 0; i < 250; ++i) chain = "<< /S /GoTo /Next " + chain + " >>";
  long_chain.set(1, "<< /Type /Catalog /Pages 2 0 R /OpenAction " + chain + " >>");
  auto limited = inspect(long_chain, few);
  ASSERT_FALSE(limited);
  EXPECT_EQ(limited.error().kind(), PdfErrorKind::TooManyObjects);
}

TEST(Actions, OutlinesSiblingsAtOneDepthChildrenDeeper) {
  // 300 siblings with a cycle back to the first: an ordinary outline.
  auto builder = test::minimal_document();
  // Object 4 is the outline root; objects 5 to 304 are the items, and the last item's /Next
  // returns to 5.
  const int first = 5, count = 300;
  builder.add("<< /Type /Outlines /First " + ref(first) + " >>");
  for (int i = 0; i < count; ++i) {
    int next = i + 1 < count ? first + i + 1 : first;
    // Only the second item gets an action and a direct child, so the expectations below can tell
    // siblings apart from children.
    std::string extra = i == 1 ? " /A << /S /Launch >> /First << /Title (c) >>" : "";
    builder.add("<< /Title (t) /Next " + ref(next) + extra + " >>");
  }
  builder.set(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>");
  SafetyLimits limits;
  limits.max_reference_depth = 16;
  auto summary = inspect(builder, limits);
  ASSERT_TRUE(summary) << summary.error().to_string();
  // 300 siblings plus the one child: each item is recorded once, even though the sibling chain
  // loops and is far longer than the depth limit of 16.
  ASSERT_EQ(summary->outline_entries.size(), static_cast<std::size_t>(count + 1));
  EXPECT_EQ(summary->outline_entries[0].description, "outline item is an outline entry");
  EXPECT_EQ(summary->outline_entries[1].description, "outline item sibling is an outline entry");
  // The child follows its parent in the list and has no object id because it is a direct
  // dictionary.
  EXPECT_EQ(summary->outline_entries[2].description, "outline item sibling child is an outline entry");
  EXPECT_EQ(summary->outline_entries[2].object_id, std::nullopt);
  EXPECT_EQ(summary->outline_entries.back().description, "outline item sibling 299 is an outline entry");
  EXPECT_EQ(descriptions(summary->invalid_action_types),
            (std::vector<std::string>{"outline item sibling /A has a missing or forbidden /S"}));

  // Children deeper than the reference depth.
  auto deep = test::minimal_document();
  // Object 4 is the root and objects 5 to 10 each name the next as /First, a chain of seven levels
  // of children against a depth limit of 3, so the walk fails with ReferenceDepth.
  deep.add("<< /First 5 0 R >>");
  for (int i = 0; i < 6; ++i) deep.add("<< /First " + ref(6 + i) + " >>");
  deep.set(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>");
  SafetyLimits shallow;
  shallow.max_reference_depth = 3;
  auto too_deep = inspect(deep, shallow);
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().kind(), PdfErrorKind::ReferenceDepth);
}

TEST(Actions, PagesAnnotationsWidgetsAndFields) {
  auto builder = test::minimal_document();
  // One Launch action object is shared by the widget's /A and the link's /A, and the widget
  // appears twice in /Annots, at positions 0 and 2.
  int shared = builder.add("<< /S /Launch >>");
  int widget = builder.add("<< /Subtype /Widget /A " + ref(shared) + " /AA << /PO << /S /Launch >> /K << /S /Hide >> >> >>");
  int link = builder.add("<< /Subtype /Link /A " + ref(shared) + " >>");
  builder.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /AA << /PO << /S /Launch >> >> /Annots [" +
                     ref(widget) + " " + ref(link) + " " + ref(widget) + "] >>");
  // The field has a /K trigger holding JavaScript; its kid has an empty /AA, which the last
  // expectation still counts.
  int field = builder.add("<< /T (f) /AA << /K << /S /JavaScript >> >> /Kids [<< /T (g) /AA << >> >>] >>");
  builder.set(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + ref(field) + "] >> >>");
  auto summary = inspect(builder);
  ASSERT_TRUE(summary) << summary.error().to_string();
  // Only page 1 and annotation 0 appear, so the widget repeated at position 2 yields no second
  // finding.
  EXPECT_EQ(descriptions(summary->pages_with_additional_actions), (std::vector<std::string>{"page 1 contains /AA"}));
  EXPECT_EQ(descriptions(summary->widgets_with_actions),
            (std::vector<std::string>{"annotation 0 on page 1 is a Widget containing /A"}));
  EXPECT_EQ(descriptions(summary->widgets_with_additional_actions),
            (std::vector<std::string>{"annotation 0 on page 1 is a Widget containing /AA"}));
  // The shared action once; a page's /PO is not a page trigger; the widget's
  // /PO is an annotation trigger and its /K is not.
  EXPECT_EQ(descriptions(summary->invalid_action_types),
            (std::vector<std::string>{"annotation 0 on page 1 /A has a missing or forbidden /S",
                                      "annotation 0 on page 1 /AA /PO has a missing or forbidden /S",
                                      "AcroForm field 0 /AA /K has a missing or forbidden /S"}));
  EXPECT_EQ(descriptions(summary->fields_with_additional_actions),
            (std::vector<std::string>{"AcroForm field 0 contains /AA", "AcroForm field 0 child 0 contains /AA"}));
}

TEST(Actions, FileSpecsOfRemoteActions) {
  // The expected sizes of three lists: specifications missing /F or /UF, specifications missing
  // them or holding an empty one, and specifications holding /EF.
  struct Case {
    std::string file;
    std::size_t missing, empty, embedded;
  };
  // With /EF, an /F without /UF counts in both missing lists and empty strings count only as
  // empty; without /EF, neither a dictionary nor a plain string yields anything.
  const std::vector<Case> cases = {
      {"<< /EF << /F 3 0 R >> /F (a.pdf) >>", 1, 1, 1},
      {"<< /EF << /F 3 0 R >> /F () /UF () >>", 0, 1, 1},
      {"<< /EF << /F 3 0 R >> /F (a) /UF (a) >>", 0, 0, 1},
      {"<< /F (a.pdf) >>", 0, 0, 0},
      {"(a.pdf)", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto summary = inspect(opening("<< /S /GoToR /D [0 /Fit] /F " + c.file + " >>"));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->file_specs_missing_f_or_uf.size(), c.missing);
    EXPECT_EQ(summary->file_specs_missing_or_empty_f_or_uf.size(), c.empty);
    EXPECT_EQ(summary->file_specs_with_embedded_files.size(), c.embedded);
  }
  // An /EF dictionary counts even when it is empty, and the /F found under /SubmitForm is named by
  // its path from /OpenAction.
  auto summary = inspect(opening("<< /S /SubmitForm /F << /EF << >> >> >>"));
  ASSERT_TRUE(summary);
  EXPECT_EQ(descriptions(summary->file_specs_with_embedded_files),
            (std::vector<std::string>{"catalog /OpenAction /F contains an EF entry"}));
  EXPECT_EQ(descriptions(summary->file_specs_missing_f_or_uf),
            (std::vector<std::string>{"catalog /OpenAction /F embedded-file specification is missing /F or /UF"}));
}

}  // namespace
}  // namespace vellox
