/*
 * Tests the document-feature inspection of tagged documents: catalog tagging facts, role-map
 * resolution, the structure-tree walk and its limits, parent-tree look-ups, per-element rule
 * lists, and how findings become report failures. TaggedDocument fixes objects 1 to 4 and writes
 * the catalog and StructTreeRoot only when bytes is called, so fields set before that call shape
 * both. inspect prepares the bytes, builds a RunState and InspectionContext, and calls
 * document_features::inspect with the profile's demand; inspect_ok wraps it for tests that expect
 * success. The small helpers pull descriptions and object ids out of finding lists.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/model/model.hpp"
#include "vellox_validation/structure/document_features.hpp"
#include "vellox_validation/structure/structure_tree.hpp"
#include "vellox_validation/validation/pipeline.hpp"

namespace vellox {
namespace {

// Catalog (1), pages (2), one page (3) and the StructTreeRoot (4); elements
// are added after them and named by number.
class TaggedDocument {
 public:
  // The default marks the document; tests that assign this field replace it, so setting only a
  // /Lang drops MarkInfo.
  std::string catalog_extra = "/MarkInfo << /Marked true >>";
  // Extra StructTreeRoot entries, such as /RoleMap or /ParentTree, written out by bytes.
  std::string root_extra;

  // The null placeholder takes object 4, so added elements start at 5; bytes later overwrites it
  // with the root.
  TaggedDocument() { builder_.add("null"); }
  int add(const std::string& body) { return builder_.add(body); }
  // A structure element whose parent is the root.
  int element(const std::string& entries) { return builder_.add("<< /Type /StructElem /P 4 0 R " + entries + " >>"); }
  void set(int number, const std::string& body) { builder_.set(number, body); }

  // Each call rewrites objects 1 and 4 from the current fields, so one document can be rebuilt
  // with a changed catalog.
  std::vector<std::uint8_t> bytes(const std::string& root_kids) {
    builder_.set(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R " + catalog_extra + " >>");
    builder_.set(4, "<< /Type /StructTreeRoot /K " + root_kids + " " + root_extra + " >>");
    return builder_.bytes();
  }

 private:
  test::PdfBuilder builder_ = test::minimal_document();
};

std::string ref(int number) { return std::to_string(number) + " 0 R"; }

// Each call builds its own RunState from the same limits; a preparation error is passed through
// unchanged.
Result<DocumentFeatureSummary> inspect(const std::vector<std::uint8_t>& bytes, ValidationProfile profile,
                                       SafetyLimits limits = {}) {
  auto prepared = prepare_for_validation_with_font_summary(bytes, limits);
  if (!prepared) return std::unexpected(prepared.error());
  RunState run{limits};
  InspectionContext context{*prepared, limits, profile, run};
  return document_features::inspect(context, FeatureDemand::for_profile(profile));
}

DocumentFeatureSummary inspect_ok(const std::vector<std::uint8_t>& bytes,
                                  ValidationProfile profile = ValidationProfile::PdfUa1, SafetyLimits limits = {}) {
  auto summary = inspect(bytes, profile, limits);
  EXPECT_TRUE(summary) << summary.error().to_string();
  // On failure the test is marked failed and an empty summary is returned, so the later
  // expectations compare against defaults.
  return summary ? *summary : DocumentFeatureSummary{};
}

std::vector<std::string> descriptions(const std::vector<RuleFailure>& findings) {
  std::vector<std::string> out;
  for (const auto& finding : findings) out.push_back(finding.description);
  return out;
}

std::vector<std::optional<PdfObjectId>> ids(const std::vector<RuleFailure>& findings) {
  std::vector<std::optional<PdfObjectId>> out;
  for (const auto& finding : findings) out.push_back(finding.object_id);
  return out;
}

// Builds a generation-0 id, the form every expectation here uses.
PdfObjectId id(int number) { return PdfObjectId{static_cast<std::uint32_t>(number), 0}; }

TEST(StructureCatalog, TaggingFacts) {
  struct Case {
    std::string catalog_extra;
    bool mark_info_is_dictionary;
    std::optional<bool> marked, suspects;
    bool lang;
  };
  // /Marked /true is a name rather than a boolean, so marked stays unknown; an array for MarkInfo
  // leaves both flags unknown; /Lang null does not count as a language.
  const Case cases[] = {
      {"/MarkInfo << /Marked true /Suspects true >> /Lang (en)", true, true, true, true},
      {"/MarkInfo << /Marked false >>", true, false, std::nullopt, false},
      {"/MarkInfo << /Marked /true >>", true, std::nullopt, std::nullopt, false},
      {"/MarkInfo [/Marked true] /Lang null", false, std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    TaggedDocument document;
    document.catalog_extra = c.catalog_extra;
    // The catalog facts do not depend on the profile's demand.
    auto summary = inspect_ok(document.bytes("[]"), ValidationProfile::PdfA1b);
    EXPECT_EQ(summary.catalog_id, id(1));
    EXPECT_EQ(summary.mark_info_is_dictionary, c.mark_info_is_dictionary) << c.catalog_extra;
    EXPECT_EQ(summary.marked, c.marked) << c.catalog_extra;
    EXPECT_EQ(summary.suspects, c.suspects) << c.catalog_extra;
    EXPECT_EQ(summary.catalog_contains_lang, c.lang) << c.catalog_extra;
    // The root is written for every row, so it is present and valid whatever the catalog holds.
    EXPECT_TRUE(summary.struct_tree_root_present && summary.struct_tree_root_valid);
    EXPECT_EQ(summary.struct_tree_root_object_id, id(4));
  }
}

TEST(StructureCatalog, RootThatIsNoDictionaryAndCatalogLanguageFirst) {
  test::PdfBuilder builder = test::minimal_document();
  builder.set(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R /MarkInfo 5 0 R /Lang (de_DE) >>");
  // Object 4 becomes an array, so the root is present but not valid.
  builder.add("[1 2]");
  // MarkInfo is reached through a reference here, and its object id is recorded.
  builder.add("<< /Marked true >>");
  auto summary = inspect_ok(builder.bytes());
  EXPECT_TRUE(summary.struct_tree_root_present);
  EXPECT_FALSE(summary.struct_tree_root_valid);
  EXPECT_EQ(summary.mark_info_object_id, id(5));
  EXPECT_EQ(summary.marked, true);
  // "de_DE", with an underscore, is rejected under PDF/UA-1.
  EXPECT_EQ(descriptions(summary.language_failures_pdfua1),
            std::vector<std::string>{"document catalog /Lang is not an RFC 1766 language identifier"});

  // With elements, the catalog's finding still comes first.
  TaggedDocument document;
  document.catalog_extra = "/Lang (de_DE)";
  int p = document.element("/S /P /Lang (en_GB)");
  auto tagged = inspect_ok(document.bytes("[" + ref(p) + "]"), ValidationProfile::PdfA2a);
  // Under PDF/A-2a the findings go to the pdfa23 list, the catalog before the element with en_GB,
  // and the PDF/UA list stays empty.
  EXPECT_EQ(ids(tagged.language_failures_pdfa23), (std::vector<std::optional<PdfObjectId>>{id(1), id(p)}));
  EXPECT_TRUE(tagged.language_failures_pdfua1.empty());
}

TEST(RoleMap, FactsAndResolution) {
  // The second argument is the step limit shared by resolution and the cycle search.
  RoleMapIndex remap({{"Chapter", "Sect"}, {"Sect", "Div"}}, 100);
  EXPECT_TRUE(remap.summary().has_standard_remap);
  EXPECT_FALSE(remap.summary().has_cycle);
  EXPECT_EQ(remap.resolved_standard_type("Chapter"), "Sect");  // a standard name is not followed further
  EXPECT_EQ(remap.resolved_standard_type("Sect"), "Sect");

  // C leads into the A–B loop, so it resolves to nothing; H7 has no entry and resolves to nothing
  // as well.
  RoleMapIndex loop({{"A", "B"}, {"B", "A"}, {"C", "A"}}, 100);
  EXPECT_TRUE(loop.summary().has_cycle);
  EXPECT_EQ(loop.resolved_standard_type("C"), std::nullopt);
  EXPECT_EQ(loop.resolved_standard_type("H7"), std::nullopt);

  // Mapping a standard name to itself counts as a cycle but not as a remap of a standard type.
  RoleMapIndex self({{"Sect", "Sect"}}, 100);
  EXPECT_TRUE(self.summary().has_cycle);
  EXPECT_FALSE(self.summary().has_standard_remap);
  EXPECT_FALSE(RoleMapIndex({{"A", "A"}}, 0).summary().has_cycle);  // no cycle search with a zero limit

  // A long chain resolves in one pass; past the step limit it does not.
  std::map<std::string, std::string> chain;
  const int length = 30000;
  auto name = [](int i) {
    std::string text = "N";
    text += std::to_string(i);
    return text;
  };
  for (int i = 0; i < length; ++i) chain.emplace(name(i), i + 1 == length ? std::string("P") : name(i + 1));
  RoleMapIndex deep(chain, 1000000);
  EXPECT_EQ(deep.resolved_standard_type("N0"), "P");
  EXPECT_FALSE(deep.summary().has_cycle);
  RoleMapIndex shallow(std::move(chain), 50);
  EXPECT_EQ(shallow.resolved_standard_type("N0"), std::nullopt);
  // Ten links from the end fit within 50 steps, so the limit counts from the name looked up, not
  // from the chain's start.
  EXPECT_EQ(shallow.resolved_standard_type(name(length - 10)), "P");
}

TEST(StructureWalk, RoleMapFactsReachTheSummary) {
  TaggedDocument document;
  // A and B map to each other, and Chapter maps to Sect, which maps on to Div.
  document.root_extra = "/RoleMap << /A /B /B /A /Chapter /Sect /Sect /Div >>";
  int a = document.element("/S /A");
  int chapter = document.element("/S /Chapter");
  auto summary = inspect_ok(document.bytes("[" + ref(a) + " " + ref(chapter) + "]"));
  EXPECT_TRUE(summary.struct_tree_role_map_has_cycle);
  // Chapter resolves to Sect, so the unmapped type comes from A, which sits in the cycle.
  EXPECT_TRUE(summary.struct_tree_has_unmapped_type);
  EXPECT_TRUE(summary.struct_tree_role_map_has_standard_remap);
  // structure_types keeps the raw /S names, not the types they resolve to.
  EXPECT_EQ(summary.structure_types, (std::set<std::string>{"A", "Chapter"}));

  TaggedDocument plain;
  int h7 = plain.element("/S /H7");
  EXPECT_TRUE(inspect_ok(plain.bytes("[" + ref(h7) + "]")).struct_tree_has_unmapped_type);
}

TEST(StructureWalk, SharedElementsAreInspectedOnceAndCyclesEnd) {
  // A Note under two parents: one element, so no duplicate ID.
  TaggedDocument shared;
  int note = shared.element("/S /Note /ID (n1)");
  int first = shared.element("/S /Div /K [" + ref(note) + "]");
  // The second parent's /K is a bare reference instead of an array, and both forms reach the same
  // element.
  int second = shared.element("/S /Div /K " + ref(note));
  auto summary = inspect_ok(shared.bytes("[" + ref(first) + " " + ref(second) + "]"));
  EXPECT_TRUE(summary.note_elements_with_duplicate_id.empty());
  EXPECT_TRUE(summary.note_elements_missing_id.empty());

  // An element that is its own kid.
  TaggedDocument cyclic;
  int self = cyclic.add("null");
  cyclic.set(self, "<< /S /Div /P 4 0 R /K [" + ref(self) + "] >>");
  // The element that is its own kid is not skipped like the shared Note; the walk runs into the
  // depth bound and the whole inspection fails.
  auto looped = inspect(cyclic.bytes(ref(self)), ValidationProfile::PdfUa1);
  ASSERT_FALSE(looped);
  EXPECT_EQ(looped.error().kind(), PdfErrorKind::ReferenceDepth);

  // Arrays shared by reference on every level: walked once each, not 2^60 times.
  TaggedDocument lattice;
  int leaf = lattice.element("/S /P");
  int below = lattice.add("[" + ref(leaf) + " " + ref(leaf) + "]");
  // Each level's array names the level below twice.
  for (int level = 0; level < 60; ++level) below = lattice.add("[" + ref(below) + " " + ref(below) + "]");
  auto walked = inspect_ok(lattice.bytes(ref(below)));
  EXPECT_EQ(walked.structure_types, (std::set<std::string>{"P"}));

  // Kids that are arrays of arrays, /S values that are not names.
  TaggedDocument odd;
  int unnamed = odd.add("<< /S (P) /P 4 0 R >>");
  int fine = odd.element("/S /Span");
  // The /S string is ignored, and so are the integer 7 and the null among the kids; nested arrays
  // are followed down to the element references.
  auto odd_summary = inspect_ok(odd.bytes("[[[" + ref(unnamed) + "] [[" + ref(fine) + " 7 null]]]]"));
  EXPECT_EQ(odd_summary.structure_types, (std::set<std::string>{"Span"}));
}

TEST(StructureWalk, CountsElementsNotMarkedContent) {
  std::string mcids;
  for (int i = 0; i < 500; ++i) mcids += std::to_string(i) + " ";
  TaggedDocument document;
  // 500 MCIDs under one element while max_object_count is 10: marked-content ids do not count
  // toward the object limit.
  int p = document.element("/S /P /Pg 3 0 R /Lang (en) /K [" + mcids + "]");
  SafetyLimits limits;
  limits.max_object_count = 10;
  auto summary = inspect_ok(document.bytes("[" + ref(p) + "]"), ValidationProfile::PdfUa1, limits);
  EXPECT_EQ(summary.tagged_text_language.size(), 500u);

  TaggedDocument many;
  std::string kids;
  // Eleven direct element dictionaries pass the limit of 10, and the error carries the count 11.
  for (int i = 0; i < 11; ++i) kids += "<< /S /P >> ";
  auto over = inspect(many.bytes("[" + kids + "]"), ValidationProfile::PdfUa1, limits);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind(), PdfErrorKind::TooManyObjects);
  EXPECT_EQ(over.error().value(0), 11u);
}

TEST(StructureWalk, DeepTreesNeedNoCallStack) {
  TaggedDocument document;
  int below = document.element("/S /Span");
  // The loop yields 10,001 elements nested one inside the next: with unlimited limits the walk
  // completes, and with default limits the same tree fails with ReferenceDepth.
  for (int level = 0; level < 10000; ++level) below = document.element("/S /Div /K " + ref(below));
  auto bytes = document.bytes(ref(below));
  auto summary = inspect_ok(bytes, ValidationProfile::PdfUa1, SafetyLimits::unlimited());
  EXPECT_EQ(summary.structure_types, (std::set<std::string>{"Div", "Span"}));
  auto limited = inspect(bytes, ValidationProfile::PdfUa1);
  ASSERT_FALSE(limited);
  EXPECT_EQ(limited.error().kind(), PdfErrorKind::ReferenceDepth);
}

// Above the size below which the reader keeps every object, elements are
// parsed afresh as the walk meets them (with a small cache of recent ones)
// so that memory does not grow with the tree; the findings are those of a
// small tree.
TEST(StructureWalk, LargeTreesFindWhatSmallTreesFind) {
  struct Found {
    std::size_t missing_ids, duplicate_ids, languages;
    std::set<std::string> types;
  };
  auto walk = [](int filler) {
    TaggedDocument document;
    std::string kids;
    for (int i = 0; i < filler; ++i) {
      // Each filler element has a /Lang and one MCID, so the fillers add exactly filler entries to
      // tagged_text_language, which walk subtracts.
      kids += ref(document.element("/S /P /Lang (en) /Pg 3 0 R /K " + std::to_string(i))) + " ";
    }
    // The faults come last, after the filler has gone through the cache.
    int lonely = document.element("/S /Note /Pg 3 0 R");
    int first = document.element("/S /Note /ID (n)");
    int second = document.element("/S /Note /ID (n)");
    // The first Note is reached only through the Custom element, so the duplicate ID is found
    // across branches.
    int custom = document.element("/S /Custom /K [" + ref(first) + "]");
    kids += ref(lonely) + " " + ref(custom) + " " + ref(second);
    auto summary = inspect_ok(document.bytes("[" + kids + "]"));
    return Found{summary.note_elements_missing_id.size(), summary.note_elements_with_duplicate_id.size(),
                 summary.tagged_text_language.size() - static_cast<std::size_t>(filler),
                 summary.structure_types};
  };
  const Found small = walk(10);
  const Found large = walk(9000);
  EXPECT_EQ(small.missing_ids, 1u);
  // At least one of the two Notes sharing an ID must be reported; the large tree must report the
  // same number.
  EXPECT_GE(small.duplicate_ids, 1u);
  EXPECT_EQ(large.missing_ids, small.missing_ids);
  EXPECT_EQ(large.duplicate_ids, small.duplicate_ids);
  // None of the fault elements add language entries, in the large tree or the small one.
  EXPECT_EQ(large.languages, 0u);
  EXPECT_EQ(small.languages, 0u);
  EXPECT_EQ(large.types, small.types);
  EXPECT_EQ(small.types, (std::set<std::string>{"Custom", "Note", "P"}));
}

TEST(StructureWalk, MarkedContentWithLanguage) {
  TaggedDocument document;
  int mcr = document.add("<< /Type /MCR /MCID 7 >>");
  // The MCID 2 takes the span's /Pg 5, the inline MCR keeps its own /Pg 3, and the referenced MCR
  // has no /Pg and takes 5 from the span; the span has no /Lang and inherits en from its P parent.
  int span = document.element("/S /Span /Pg 5 0 R /K [2 << /Type /MCR /Pg 3 0 R /MCID 4 >> " + ref(mcr) + "]");
  int p = document.element("/S /P /Lang (en) /Pg 3 0 R /K [0 1 " + ref(span) + "]");
  // This element has no /Lang and the catalog has none, so its MCID 9 is not in the set.
  int silent = document.element("/S /P /Pg 3 0 R /K 9");
  document.add("<< /Type /Page /Parent 2 0 R >>");
  auto summary = inspect_ok(document.bytes("[" + ref(p) + " " + ref(silent) + "]"));
  using Pair = std::pair<PdfObjectId, std::int64_t>;
  EXPECT_EQ(summary.tagged_text_language,
            (std::set<Pair>{{id(3), 0}, {id(3), 1}, {id(5), 2}, {id(3), 4}, {id(5), 7}}));
}

TEST(ParentTree, FirstPairInFileOrderAndCycles) {
  auto lookups = [](TaggedDocument& document, std::vector<std::int64_t> keys) {
    auto bytes = document.bytes("[]");
    SafetyLimits limits;
    auto prepared = prepare_for_validation_with_font_summary(bytes, limits);
    EXPECT_TRUE(prepared);
    RunState run{limits};
    InspectionContext context{*prepared, limits, ValidationProfile::PdfUa1, run};
    auto index = parent_tree_index(context);
    EXPECT_TRUE(index);
    EXPECT_EQ(*parent_tree_index(context), *index);  // built once per run
    std::vector<std::string> answers;
    for (auto key : keys) {
      auto found = (*index)->find(key);
      // find gives an error, an empty result for an absent key, or the value shown as debug text.
      answers.push_back(!found ? "error" : *found ? found->value().debug_text() : "absent");
    }
    return answers;
  };
  TaggedDocument tree;
  int shared = tree.add("<< /Nums [7 (shared)] >>");
  // Key 3 has no value after it, so it forms no pair and is absent.
  int left = tree.add("<< /Kids [" + ref(shared) + "] /Nums [0 (a) 2 (b) 3] >>");
  int right = tree.add("<< /Kids [" + ref(shared) + "] /Nums [2 (c) 5 (d)] >>");
  tree.root_extra = "/ParentTree << /Kids [" + ref(left) + " " + ref(right) + "] >>";
  // Key 2 gives (b) rather than (c) because the left kid comes first, and 7 is found through the
  // shared kid that both branches name.
  EXPECT_EQ(lookups(tree, {0, 2, 5, 7, 3, 9}),
            (std::vector<std::string>{"(a)", "(b)", "(d)", "(shared)", "absent", "absent"}));

  TaggedDocument cyclic;
  int first = cyclic.add("<< /Nums [1 (one)] >>");
  int loop = cyclic.add("null");
  // The node lists itself as a kid: keys 4 and 1 are found before the loop matters, while 2,
  // present nowhere, keeps searching and ends in an error.
  cyclic.set(loop, "<< /Kids [" + ref(first) + " " + ref(loop) + "] /Nums [4 (four)] >>");
  cyclic.root_extra = "/ParentTree " + ref(loop);
  EXPECT_EQ(lookups(cyclic, {4, 1, 2}), (std::vector<std::string>{"(four)", "(one)", "error"}));
}

// One element rule per row: the tree (root kids) and the list it fills.
TEST(ElementRules, NestingHeadingsNotesFiguresForms) {
  struct Case {
    std::string name;
    std::vector<std::string> elements;  // element i is object 5 + i
    std::string root_kids;
    // Pointer to the StructureFindings member the row checks; summary.*list reads it.
    std::vector<RuleFailure> StructureFindings::*list;
    std::vector<int> offenders;  // element indexes expected in the list
  };
  const std::string widget_annotation = "<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] >>";
  // MyTOCI maps to TOCI through the role map set below: the raw TOCI rule ignores it, yet under a
  // TOC it counts as a TOCI, so only the TOC whose kid is a P is reported. Headings are checked in
  // walk order across branches, so an H3 reached after an H2 elsewhere passes. An empty /Alt or
  // /ID counts as missing, while an empty /ActualText counts as present.
  const Case cases[] = {
      {"LI under Div", {"/S /Div /K 6 0 R", "/S /LI"}, "[5 0 R]", &StructureFindings::li_elements_not_contained_in_list, {1}},
      {"TOCI under TOC", {"/S /TOC /K 6 0 R", "/S /TOCI"}, "[5 0 R]", &StructureFindings::toci_elements_not_contained_in_toc, {}},
      {"mapped TOCI is outside the raw rule", {"/S /TOC /K 6 0 R", "/S /MyTOCI"}, "[5 0 R]",
       &StructureFindings::toci_elements_not_contained_in_toc, {}},
      {"mapped TOCI is a TOCI elsewhere", {"/S /TOC /K 7 0 R", "/S /TOC /K 8 0 R", "/S /MyTOCI", "/S /P"},
       "[5 0 R 6 0 R]", &StructureFindings::toc_elements_with_invalid_children, {1}},
      {"missing parent", {"/S /P"}, "[5 0 R]", &StructureFindings::structure_elements_missing_parent, {}},
      {"H1 H2 H4", {"/S /H1", "/S /H2", "/S /H4"}, "[5 0 R 6 0 R 7 0 R]",
       &StructureFindings::heading_elements_with_invalid_nesting, {2}},
      {"H2 first", {"/S /H2"}, "[5 0 R]", &StructureFindings::heading_elements_with_invalid_nesting, {0}},
      {"H3 after an H2 in another branch", {"/S /Sect /K [7 0 R]", "/S /Sect /K [8 0 R]", "/S /H1 /K 9 0 R", "/S /H3", "/S /H2"},
       "[5 0 R 6 0 R]", &StructureFindings::heading_elements_with_invalid_nesting, {}},
      {"H alone", {"/S /H"}, "[5 0 R]", &StructureFindings::heading_elements_with_h_in_presence_of_hn, {}},
      {"H with H1", {"/S /H", "/S /H1"}, "[5 0 R 6 0 R]", &StructureFindings::heading_elements_with_h_in_presence_of_hn, {0}},
      {"two H kids", {"/S /Sect /K [6 0 R 7 0 R]", "/S /H", "/S /H"}, "[5 0 R]",
       &StructureFindings::structure_elements_with_multiple_h_children, {0}},
      {"three Notes sharing an ID", {"/S /Note /ID (x)", "/S /Note /ID (x)", "/S /Note /ID (x)", "/S /Note /ID (y)"},
       "[5 0 R 6 0 R 7 0 R 8 0 R]", &StructureFindings::note_elements_with_duplicate_id, {0, 1, 2}},
      {"Note without ID", {"/S /Note /ID ()", "/S /Note"}, "[5 0 R 6 0 R]", &StructureFindings::note_elements_missing_id, {0, 1}},
      {"Figure alternatives", {"/S /Figure /ActualText ()", "/S /Figure /Alt ()", "/S /Figure /Alt (x)", "/S /Figure"},
       "[5 0 R 6 0 R 7 0 R 8 0 R]", &StructureFindings::figure_elements_missing_alternative_text, {1, 3}},
      {"Formula alternatives", {"/S /Formula"}, "[5 0 R]", &StructureFindings::formula_elements_missing_alternative_text, {0}},
      {"Form with one widget", {"/S /Form /K << /Type /OBJR /Obj 6 0 R >>", widget_annotation}, "[5 0 R]",
       &StructureFindings::form_elements_without_role_with_invalid_children, {}},
      {"Form with two widgets", {"/S /Form /K [<< /Type /OBJR /Obj 6 0 R >> << /Type /OBJR /Obj 6 0 R >>]", widget_annotation},
       "[5 0 R]", &StructureFindings::form_elements_without_role_with_invalid_children, {0}},
      {"Form with a role", {"/S /Form /A << /O /PrintField /Role /rb >> /K [<< /Type /OBJR /Obj 6 0 R >> 0]", "null"},
       "[5 0 R]", &StructureFindings::form_elements_without_role_with_invalid_children, {}},
      {"TR kids", {"/S /Table /K 6 0 R", "/S /TR /K [7 0 R 8 0 R]", "/S /TD", "/S /P"}, "[5 0 R]",
       &StructureFindings::tr_elements_with_invalid_children, {1}},
      {"TD outside TR", {"/S /Div /K 6 0 R", "/S /TD"}, "[5 0 R]", &StructureFindings::td_elements_not_contained_in_tr, {1}},
      {"L with a late Caption", {"/S /L /K [6 0 R 7 0 R]", "/S /LI", "/S /Caption"}, "[5 0 R]",
       &StructureFindings::list_elements_with_caption_not_first, {0}},
      {"LI kids", {"/S /L /K [6 0 R]", "/S /LI /K [7 0 R]", "/S /P"}, "[5 0 R]",
       &StructureFindings::list_items_with_invalid_children, {1}},
      {"Alt without language", {"/S /Figure /Alt (x)", "/S /Sect /Lang (en) /K 7 0 R", "/S /Figure /Alt (y)"},
       "[5 0 R 6 0 R]", &StructureFindings::alt_text_language_failures, {0}},
  };
  for (const auto& c : cases) {
    TaggedDocument document;
    document.root_extra = "/RoleMap << /MyTOCI /TOCI >>";
    for (const auto& body : c.elements) {
      const bool dictionary = body.starts_with("/S");
      const bool orphan = c.name == "missing parent";
      // Bodies starting with /S are wrapped as element dictionaries with /P 4 0 R, except in the
      // orphan row; other bodies, such as the widget or null, are written as they are.
      document.add(dictionary ? "<< " + std::string(orphan ? "" : "/P 4 0 R ") + body + " >>" : body);
    }
    auto summary = inspect_ok(document.bytes(c.root_kids));
    std::vector<std::optional<PdfObjectId>> expected;
    for (int offender : c.offenders) expected.push_back(id(5 + offender));
    // The orphan row lists no offenders; its element, object 5, is expected instead.
    if (c.name == "missing parent") expected = {id(5)};
    EXPECT_EQ(ids(summary.*c.list), expected) << c.name;
  }
}

TEST(ElementRules, DescriptionsAndDemand) {
  TaggedDocument document;
  int h = document.element("/S /H3");
  int li = document.element("/S /LI /E (x)");
  auto bytes = document.bytes("[" + ref(h) + " " + ref(li) + "]");
  auto summary = inspect_ok(bytes);
  EXPECT_EQ(descriptions(summary.heading_elements_with_invalid_nesting),
            std::vector<std::string>{"heading level H3 skips an intervening heading level"});
  EXPECT_EQ(descriptions(summary.li_elements_not_contained_in_list),
            std::vector<std::string>{"an LI structure element is not contained in an L structure element"});
  EXPECT_EQ(descriptions(summary.expansion_text_language_failures),
            std::vector<std::string>{"a structure element /E string has no local, inherited, or catalog /Lang"});
  // A catalog /Lang gives the /E text a language.
  document.catalog_extra += " /Lang (en)";
  EXPECT_TRUE(inspect_ok(document.bytes("[" + ref(h) + " " + ref(li) + "]")).expansion_text_language_failures.empty());
  // PDF/A-2b asks for no structure work at all.
  auto pdfa = inspect_ok(bytes, ValidationProfile::PdfA2b);
  EXPECT_TRUE(pdfa.structure_types.empty());
  EXPECT_TRUE(pdfa.heading_elements_with_invalid_nesting.empty());
}

TEST(ElementRules, InvalidUtf8StructureType) {
  TaggedDocument document;
  // The escape puts a single byte into the name that is not valid UTF-8 on its own.
  int bad = document.element("/S /Caf#E9");
  auto summary = inspect_ok(document.bytes("[" + ref(bad) + "]"), ValidationProfile::PdfA2a);
  EXPECT_EQ(descriptions(summary.invalid_unicode_structure_types),
            std::vector<std::string>{"a structure element /S name is not valid UTF-8"});
}

// The findings reach the report under their rules, for PDF/UA-1 and for a
// level-A profile.
TEST(StructureReport, FindingsBecomeRuleFailures) {
  TaggedDocument document;
  // Para maps to P, a standard type, which the role map is not allowed to redefine.
  document.root_extra = "/RoleMap << /Para /P /P /Span >>";
  int li = document.element("/S /LI");
  int odd = document.element("/S /Para");
  auto bytes = document.bytes("[" + ref(li) + " " + ref(odd) + "]");
  auto rules = [&](ValidationProfile profile) {
    ValidationOptions options;
    options.profile = profile;
    auto report = validate_bytes_with_mode(bytes, profile, options, ValidationMode::Exhaustive);
    EXPECT_TRUE(report);
    std::set<std::string> ids;
    if (report) {
      for (const auto& failure : report->failures) ids.insert(failure.rule_id);
    }
    return ids;
  };
  auto ua = rules(ValidationProfile::PdfUa1);
  // An LI directly under the root raises its parent rule under PDF/UA-1.
  EXPECT_TRUE(ua.contains("PDFUA1-LI-PARENT-001"));
  EXPECT_TRUE(ua.contains("PDFUA1-STRUCT-TREE-ROLE-MAP-STANDARD-001"));
  EXPECT_FALSE(ua.contains("PDFUA1-STRUCT-TREE-ROLE-MAP-001"));
  EXPECT_FALSE(ua.contains("PDFUA1-TAGGED-DOCUMENT-001"));
  auto level_a = rules(ValidationProfile::PdfA2a);
  EXPECT_TRUE(level_a.contains("PDFA2A-STRUCT-TREE-ROLE-MAP-STANDARD-001"));
  // Level A uses PDFA2A identifiers, and the PDF/UA-only rules stay out of its report.
  EXPECT_FALSE(level_a.contains("PDFA2A-STRUCT-TREE-ROOT-001"));
  EXPECT_FALSE(level_a.contains("PDFUA1-LI-PARENT-001"));
}

}  // namespace
}  // namespace vellox
