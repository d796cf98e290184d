/*
 * Tests for object resolution and document-structure helpers: the Visited set, ResourceKey
 * ordering, reference resolution under a depth budget, typed dictionary accessors,
 * inherited-attribute walks over /Parent chains, catalog lookup from the trailer, and page-tree
 * collection. Documents are built with test::PdfBuilder and loaded through test::load_document.
 * Each test checks whether missing objects, wrong types, cycles and limits are reported as an
 * error, as an empty result or as skipped entries.
 */
#include <gtest/gtest.h>

#include "tests/support/loaded_document.hpp"
#include "vellox_validation/document/catalog.hpp"
#include "vellox_validation/document/object_resolution.hpp"
#include "vellox_validation/document/page_tree.hpp"

namespace vellox {
namespace {

using Loaded = test::LoadedDocument;
// Loads the builder's bytes into a test::LoadedDocument; tests fetch objects by number through its
// object(n).
Loaded load(const test::PdfBuilder& builder) { return test::load_document(builder); }

TEST(Visited, SpillsAfterEightAndStillFindsMembers) {
  Visited visited;
  // insert returns true only for a new id, and the first eight ids do not spill the set.
  for (std::uint32_t n = 1; n <= 8; ++n) EXPECT_TRUE(visited.insert(PdfObjectId{n, 0}));
  EXPECT_FALSE(visited.is_spilled());
  // The ninth id spills the set, and membership checks still find ids inserted before the spill.
  EXPECT_TRUE(visited.insert(PdfObjectId{9, 0}));
  EXPECT_TRUE(visited.is_spilled());
  EXPECT_FALSE(visited.insert(PdfObjectId{3, 0}));
  EXPECT_FALSE(visited.insert(PdfObjectId{9, 0}));
  // The generation is part of the id, so 9 1 is new even though 9 0 is present, giving ten
  // members.
  EXPECT_TRUE(visited.insert(PdfObjectId{9, 1}));
  EXPECT_EQ(visited.size(), 10u);
}

TEST(ResourceKey, IndirectOrdersBeforeDirect) {
  // Indirect keys with the same number sort by generation and come before direct keys, which sort
  // by name. Only indirect keys report an object id.
  auto a = ResourceKey::indirect(PdfObjectId{5, 0});
  auto b = ResourceKey::indirect(PdfObjectId{5, 1});
  auto c = ResourceKey::direct("A");
  auto d = ResourceKey::direct("B");
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(c, d);
  EXPECT_EQ(a.object_id(), (PdfObjectId{5, 0}));
  EXPECT_FALSE(c.object_id());
}

TEST(Resolve, DepthMissingObjectsAndTypedAccessors) {
  auto builder = test::minimal_document();
  builder.add("<< /Int 4 /Real 2.5 /Name /N /Str () /Ref 5 0 R /Dangling 77 0 R /Null null /Bool false >>");
  builder.add("(text)");
  Loaded d = load(builder);
  reader::Object dict = d.object(4);
  // Ref points at object 5, the string (text). Dangling points at object 77, which does not exist.
  reader::Object ref = *dict.get("Ref");

  // A depth of 1 is enough for one reference hop. With 0, resolution fails with a depth error.
  auto resolved = resolve(&d.document, ref, 1);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->string_bytes(), "text");
  auto too_deep = resolve(&d.document, ref, 0);
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().to_string(), "reference chain exceeds the configured depth of 0");

  // resolve treats a dangling reference as an unexpected-type error, while resolve_optional
  // reports it as an empty value.
  auto dangling = resolve(&d.document, *dict.get("Dangling"), 5);
  ASSERT_FALSE(dangling);
  EXPECT_EQ(dangling.error().to_string(), "required object has an unexpected type: missing indirect object");
  auto optional = resolve_optional(&d.document, *dict.get("Dangling"), 5);
  ASSERT_TRUE(optional);
  EXPECT_FALSE(optional->has_value());
  // Without a document a reference cannot be followed, but a direct object still resolves
  // successfully.
  EXPECT_FALSE(resolve(nullptr, ref, 5));
  EXPECT_TRUE(resolve(nullptr, dict, 5));

  const auto* doc = &d.document;
  // Typed accessors return an expected that holds an optional. A wrong type, such as a real asked
  // for as an integer, gives an empty optional rather than an error.
  EXPECT_EQ(*resolved_integer(doc, 5, dict, "Int"), 4);
  EXPECT_FALSE(*resolved_integer(doc, 5, dict, "Real"));
  // object_number accepts a real as well as an integer.
  EXPECT_EQ(object_number(*dict.get("Real")), 2.5);
  EXPECT_EQ(*resolved_name(doc, 5, dict, "Name"), "N");
  EXPECT_FALSE(*resolved_name(doc, 5, dict, "Int"));
  EXPECT_EQ(*resolved_bool(doc, 5, dict, "Bool"), false);
  // For a bool lookup, a dangling reference behaves like a value of the wrong type.
  EXPECT_FALSE(*resolved_bool(doc, 5, dict, "Dangling"));
  // has_non_null_entry follows the reference. A dangling target and a null value both count as
  // absent.
  EXPECT_TRUE(*has_non_null_entry(doc, 5, dict, "Ref"));
  EXPECT_FALSE(*has_non_null_entry(doc, 5, dict, "Dangling"));
  EXPECT_FALSE(*has_non_null_entry(doc, 5, dict, "Null"));
  // has_non_empty_string_entry also follows references, so Ref reaches the non-empty string in
  // object 5. The direct empty string gives false.
  EXPECT_TRUE(*has_non_empty_string_entry(doc, 5, dict, "Ref"));
  EXPECT_FALSE(*has_non_empty_string_entry(doc, 5, dict, "Str"));
  // contains_key looks only at the dictionary: the dangling key counts as present, but a key whose
  // value is null does not.
  EXPECT_TRUE(contains_key(dict, "Dangling"));
  EXPECT_FALSE(contains_key(dict, "Null"));
  // With a depth of 0, following Ref fails, and the error is returned rather than an empty value.
  EXPECT_FALSE(resolved_integer(doc, 0, dict, "Ref"));  // the depth error propagates
}

TEST(WalkInherited, FollowsParentsAndEndsCycles) {
  test::PdfBuilder builder;
  builder.add("<< /Type /Catalog >>");
  // 2 -> 3 -> ... -> 11 -> 2: a Parent loop of ten nodes; only 6 has /Rotate.
  for (std::uint32_t n = 2; n <= 11; ++n) {
    std::string body = "<< /Parent " + std::to_string(n == 11 ? 2 : n + 1) + " 0 R";
    if (n == 6) body += " /Rotate 90";
    builder.add(body + " >>");
  }
  Loaded d = load(builder);
  // Returns nullopt for any value that is not an integer.
  InheritedVisitor<std::int64_t> integer = [](const reader::Object& v) -> std::optional<std::int64_t> {
    if (!v.is_integer()) return std::nullopt;
    return v.integer_value();
  };
  // Starting at node 2, the walk climbs four parents to node 6 and returns its Rotate.
  EXPECT_EQ(walk_inherited<std::int64_t>(&d.document, d.object(2), "Rotate", 256, integer), 90);
  // Looking up an absent key around the loop ends with no value instead of cycling forever.
  EXPECT_FALSE(walk_inherited<std::int64_t>(&d.document, d.object(2), "Missing", 256, integer));
  // With a budget of 2 the walk stops before it reaches node 6 and yields nothing.
  EXPECT_FALSE(walk_inherited<std::int64_t>(&d.document, d.object(2), "Rotate", 2, integer));
}

TEST(Catalog, RequiresReferenceToCatalogDictionary) {
  struct Case {
    std::string root_body;
    std::string trailer_root;
    bool found;
  };
  // Only an indirect /Root pointing at a non-stream dictionary with /Type /Catalog is found. A
  // wrong or missing /Type, a stream, a direct dictionary and a missing object all give an empty
  // result, not an error.
  const Case cases[] = {
      {"<< /Type /Catalog /Pages 2 0 R >>", "1 0 R", true},
      {"<< /Type /Pages /Kids [] >>", "1 0 R", false},
      {"<< /Pages 2 0 R >>", "1 0 R", false},
      {"<< /Type /Catalog /Length 0 >>\nstream\n\nendstream", "1 0 R", false},
      {"<< /Type /Catalog >>", "<< /Type /Catalog >>", false},
      {"<< /Type /Catalog >>", "42 0 R", false},
  };
  for (const auto& c : cases) {
    test::PdfBuilder builder;
    builder.add(c.root_body);
    builder.add("<< /Type /Pages /Kids [] /Count 0 >>");
    // root is zeroed and /Root is written through trailer_extra, so each case controls the exact
    // trailer entry.
    builder.root = 0;
    builder.trailer_extra = "/Root " + c.trailer_root;
    Loaded d = load(builder);
    reader::Object trailer = d.document.trailer();
    auto catalog = resolve_catalog(d.document, trailer, 256);
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->has_value(), c.found) << c.root_body << " / " << c.trailer_root;
    if (c.found) {
      EXPECT_EQ((*catalog)->object_id, (PdfObjectId{1, 0}));
    }
  }
}

// Maps each page entry to its object id; an inline page dictionary has none.
std::vector<std::optional<PdfObjectId>> page_ids(const std::vector<PageEntry>& pages) {
  std::vector<std::optional<PdfObjectId>> ids;
  for (const auto& p : pages) ids.push_back(p.object_id());
  return ids;
}

TEST(CollectPages, OrderDuplicatesInlinePagesAndCycles) {
  test::PdfBuilder builder;
  builder.add("<< /Type /Catalog /Pages 2 0 R >>");
  // The root's kids are page 3, node 4, page 3 again, an inline page, the root itself, missing
  // object 99 and the string object 5.
  builder.add("<< /Type /Pages /Kids [3 0 R 4 0 R 3 0 R << /Type /Page /Rotate 90 >> 2 0 R 99 0 R 5 0 R] >>");
  builder.add("<< /Type /Page /Parent 2 0 R >>");
  builder.add("<< /Type /Pages /Kids [6 0 R 2 0 R 4 0 R] >>");  // back to an ancestor and to itself
  builder.add("(not a dictionary)");
  // Object 6 is a page that can be reached only through node 4.
  builder.add("<< /Type /Page >>");
  Loaded d = load(builder);
  // Pages come in tree order: 3, then 6 from inside node 4, then the repeated 3 and the inline
  // page. References back to 2 or to node 4 itself, the missing 99 and the non-dictionary 5 are
  // all skipped.
  auto pages = collect_pages(d.document, d.object(1), SafetyLimits());
  ASSERT_TRUE(pages);
  auto ids = page_ids(*pages);
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[0], (PdfObjectId{3, 0}));
  EXPECT_EQ(ids[1], (PdfObjectId{6, 0}));
  EXPECT_EQ(ids[2], (PdfObjectId{3, 0}));
  EXPECT_FALSE(ids[3]);
  // An inline page still resolves to its own dictionary through the entry.
  EXPECT_EQ((*pages)[3].resolve(d.document)->get("Rotate")->integer_value(), 90);
}

TEST(CollectPages, Errors) {
  auto unknown_type = test::minimal_document();
  // An unrecognized /Type on a tree node is an error, unlike a non-dictionary kid, which is
  // skipped.
  unknown_type.set(2, "<< /Type /Pagez /Kids [3 0 R] >>");
  Loaded a = load(unknown_type);
  auto bad = collect_pages(a.document, a.object(1), SafetyLimits());
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(),
            "required object has an unexpected type: page tree node has a missing or unrecognized /Type");

  // A chain of Pages nodes deeper than the reference-depth limit.
  test::PdfBuilder deep;
  deep.add("<< /Type /Catalog /Pages 2 0 R >>");
  // Pages nodes 2 to 39 each point to the next and end at page 40. A depth limit of 20 fails on
  // this chain, while 40 reaches the page.
  for (int n = 2; n < 40; ++n) deep.add("<< /Type /Pages /Kids [" + std::to_string(n + 1) + " 0 R] >>");
  deep.add("<< /Type /Page >>");
  Loaded b = load(deep);
  SafetyLimits limits;
  limits.max_reference_depth = 20;
  auto too_deep = collect_pages(b.document, b.object(1), limits);
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().kind(), PdfErrorKind::ReferenceDepth);
  limits.max_reference_depth = 40;
  EXPECT_EQ(collect_pages(b.document, b.object(1), limits)->size(), 1u);
}

TEST(CollectPages, HugeKidsArrayIsBoundedByTheObjectLimit) {
  test::PdfBuilder builder;
  builder.add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // The Kids array holds a million references to the same page.
  kids.reserve(1000000 * 6);
  for (int i = 0; i < 1000000; ++i) kids += "3 0 R ";
  builder.add("<< /Type /Pages /Kids [" + kids + "] >>");
  builder.add("<< /Type /Page >>");
  Loaded d = load(builder);
  SafetyLimits limits;
  limits.max_object_count = 1000;
  // Each visited kid counts toward max_object_count, and the error reports 1001, the first count
  // past the limit.
  auto pages = collect_pages(d.document, d.object(1), limits);
  ASSERT_FALSE(pages);
  EXPECT_EQ(pages.error().to_string(), "PDF contains 1001 objects, exceeding the 1000-object limit");
}

}  // namespace
}  // namespace vellox
