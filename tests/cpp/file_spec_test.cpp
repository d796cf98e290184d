/*
 * Checks file_spec::inspect, which takes a value that may be a file specification, follows
 * references up to a depth bound, and returns an optional finding labelled with the given context
 * when the spec has a non-null /EF.
 */
#include <gtest/gtest.h>

#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/document/file_spec.hpp"

namespace vellox {
namespace {

TEST(FileSpec, ReportsOnlyAFileSpecWithANonNullEmbeddedFile) {
  auto builder = test::minimal_document();
  int embedded = builder.add("<< /Type /Filespec /F (a.pdf) /EF << /F 9 0 R >> >>");
  int null_ef = builder.add("<< /Type /Filespec /F (b.pdf) /EF null >>");
  int plain = builder.add("<< /Type /Filespec /F (c.pdf) >>");
  int holder = builder.add(
      "<< /Ref " + std::to_string(embedded) + " 0 R /Direct << /EF << >> >> /NullEF " + std::to_string(null_ef) +
      " 0 R /Plain " + std::to_string(plain) + " 0 R /Name /x >>");
  auto bytes = builder.bytes();
  auto document = reader::Document::load(std::span<const std::uint8_t>(bytes));
  ASSERT_TRUE(document) << document.error().message;
  reader::Object dictionary = *document->object(PdfObjectId{static_cast<std::uint32_t>(holder), 0});

  // Looks the key up in the holder and inspects it with depth 16; an error fails the test and then
  // counts as no finding.
  auto check = [&](std::string_view key) {
    auto result = file_spec::inspect(*document, *dictionary.get(key), "action /F", 16);
    EXPECT_TRUE(result);
    return result ? *result : std::nullopt;
  };
  auto by_reference = check("Ref");
  ASSERT_TRUE(by_reference);
  EXPECT_EQ(by_reference->description, "action /F contains an EF entry");
  EXPECT_EQ(by_reference->object_id, (PdfObjectId{static_cast<std::uint32_t>(embedded), 0}));
  // An inline spec with an empty /EF dictionary and no /Type is still reported, but it has no
  // object id.
  auto direct = check("Direct");
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->object_id, std::nullopt);
  // /EF null, no /EF at all, and a name instead of a dictionary each give no finding.
  EXPECT_FALSE(check("NullEF"));
  EXPECT_FALSE(check("Plain"));
  EXPECT_FALSE(check("Name"));

  // The depth bound of resolution is the only error.
  EXPECT_FALSE(file_spec::inspect(*document, *dictionary.get("Ref"), "action /F", 0));
}

}  // namespace
}  // namespace vellox
