/*
 * Checks the three language-tag grammars (PDF/A-1, PDF/A-2/3 and PDF/UA-1), the /Lang check of a
 * dictionary under a chosen grammar, and the normalisation of XMP language values. The dictionary
 * test loads a PdfBuilder document and calls inspect_dictionary_with, whose result wraps an
 * optional finding.
 */
#include <gtest/gtest.h>

#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/document/language_check.hpp"
#include "vellox_validation/metadata/language.hpp"

namespace vellox {
namespace {

TEST(LanguageTag, Grammars) {
  struct Case {
    std::string tag;
    bool pdfa1, pdfa23, pdfua1;
  };
  // The empty tag passes both PDF/A grammars but not PDF/UA-1. A third subtag such as -1 or -2020
  // fails only the PDF/A-1 grammar. Underscores, empty subtags, subtags over eight letters, a
  // leading digit and non-ASCII bytes fail all three.
  const Case cases[] = {
      {"", true, true, false},
      {"en", true, true, true},
      {"en-US", true, true, true},
      {"xx-YYYYYYYY", true, true, true},
      {"en-US-1", false, true, true},
      {"zh-Hant-2020", false, true, true},
      {"de_DE", false, false, false},
      {"en-", false, false, false},
      {"-en", false, false, false},
      {"en--US", false, false, false},
      {"abcdefghi", false, false, false},
      {"1en", false, false, false},
      {"en-abcdefghi", false, false, false},
      {"\xC3\xA9n", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(language::is_language_tag(c.tag), c.pdfa1) << c.tag;
    EXPECT_EQ(language::is_language_tag_pdfa23(c.tag), c.pdfa23) << c.tag;
    EXPECT_EQ(language::is_language_tag_pdfua1(c.tag), c.pdfua1) << c.tag;
  }
}

TEST(LanguageTag, DictionaryCheck) {
  test::PdfBuilder builder;
  builder.add("<< /Type /Catalog >>");
  builder.add("<< /Lang (zh-Hant-2020) >>");
  builder.add("<< /Lang /en >>");
  builder.add("<< /Lang <FEFF0065006E> >>");
  builder.add("<< /Lang 6 0 R >>");
  builder.add("(de_DE)");
  builder.add("<< >>");
  auto bytes = builder.bytes();
  auto document = reader::Document::load(std::span<const std::uint8_t>(bytes));
  ASSERT_TRUE(document);
  // Asserts that the outer result succeeded, so a failed lookup shows up as a test failure and not
  // as a missing finding.
  auto check = [&](std::uint32_t n, language::Grammar grammar) {
    auto dict = *document->object(PdfObjectId{n, 0});
    auto result = language::inspect_dictionary_with(&*document, dict, PdfObjectId{n, 0}, "structure element", grammar, 256);
    EXPECT_TRUE(result);
    return *result;
  };
  auto finding = check(2, language::is_language_tag);
  ASSERT_TRUE(finding);
  EXPECT_EQ(finding->description, "structure element /Lang is not an RFC 1766 language identifier");
  EXPECT_EQ(finding->object_id, (PdfObjectId{2, 0}));
  EXPECT_FALSE(check(2, language::is_language_tag_pdfa23));
  EXPECT_FALSE(check(3, language::is_language_tag_pdfua1));  // a name is not checked
  EXPECT_FALSE(check(4, language::is_language_tag_pdfua1));  // UTF-16BE "en"
  EXPECT_TRUE(check(5, language::is_language_tag_pdfua1));   // resolved through a reference
  EXPECT_FALSE(check(7, language::is_language_tag_pdfua1));  // no /Lang
}

TEST(LanguageTag, XmpNormalisation) {
  // The first subtag is lowercased, the second uppercased and later ones lowercased. Underscores
  // become hyphens and spaces are dropped. Only the exact x-default is kept unchanged; X-Default
  // is handled like any other tag, and non-ASCII letters have their case changed as well.
  EXPECT_EQ(language::normalize_xmp_language("EN_us"), "en-US");
  EXPECT_EQ(language::normalize_xmp_language("en-us-Latn"), "en-US-latn");
  EXPECT_EQ(language::normalize_xmp_language("X-Default"), "x-DEFAULT");
  EXPECT_EQ(language::normalize_xmp_language("x-default"), "x-default");
  EXPECT_EQ(language::normalize_xmp_language("en_gb"), "en-GB");
  EXPECT_EQ(language::normalize_xmp_language(" de - at "), "de-AT");
  EXPECT_EQ(language::normalize_xmp_language(""), "");
  EXPECT_EQ(language::normalize_xmp_language("\xC3\x89L-\xC3\xA9"), "\xC3\xA9l-\xC3\x89");
}

}  // namespace
}  // namespace vellox
