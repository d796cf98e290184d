/*
 * Tests the predefined single-byte encoding tables and the reader for simple-font encodings.
 * glyph_name and predefined_unicode map a byte under a PredefinedEncoding to a glyph name or a
 * Unicode value. simple_font_encoding reads a font's /Encoding as a base encoding plus
 * /Differences overrides. type3_glyph_names collects the glyph names of the bytes a Type3 font
 * shows. FontFixture loads one font object into a reader::Document so each test can fetch the font
 * dictionary.
 */
#include <gtest/gtest.h>

#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/document/font_encodings.hpp"

namespace vellox {
namespace {

TEST(PredefinedEncodings, TablesFollowAnnexD) {
  struct Case {
    PredefinedEncoding encoding;
    std::size_t defined;
  } cases[] = {{PredefinedEncoding::Standard, 149},
               {PredefinedEncoding::MacRoman, 208},
               {PredefinedEncoding::MacExpert, 165},
               {PredefinedEncoding::WinAnsi, 224}};
  for (const Case& c : cases) {
    std::size_t defined = 0;
    // Counts how many of the 256 codes have a glyph name in each table.
    for (int code = 0; code < 256; ++code) defined += glyph_name(c.encoding, static_cast<std::uint8_t>(code)) ? 1 : 0;
    EXPECT_EQ(defined, c.defined) << static_cast<int>(c.encoding);
  }
  EXPECT_EQ(glyph_name(PredefinedEncoding::Standard, 0x27), "quoteright");
  EXPECT_EQ(glyph_name(PredefinedEncoding::Standard, 0xE1), "AE");
  EXPECT_EQ(glyph_name(PredefinedEncoding::MacRoman, 0xCA), "space");
  EXPECT_EQ(glyph_name(PredefinedEncoding::MacRoman, 0xDB), "currency");
  EXPECT_FALSE(glyph_name(PredefinedEncoding::MacRoman, 0xAD));
  EXPECT_EQ(glyph_name(PredefinedEncoding::MacExpert, 0x24), "dollaroldstyle");
  // These codes all give bullet under WinAnsi, and the next two checks map 0xA0 and 0xAD to space
  // and hyphen.
  for (std::uint8_t code : {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    EXPECT_EQ(glyph_name(PredefinedEncoding::WinAnsi, code), "bullet");
  }
  EXPECT_EQ(glyph_name(PredefinedEncoding::WinAnsi, 0xA0), "space");
  EXPECT_EQ(glyph_name(PredefinedEncoding::WinAnsi, 0xAD), "hyphen");
  EXPECT_EQ(predefined_encoding_from_pdf_name("WinAnsiEncoding"), PredefinedEncoding::WinAnsi);
  EXPECT_FALSE(predefined_encoding_from_pdf_name("Identity-H"));
}

TEST(PredefinedEncodings, BytesDecodeToTheUnicodeOfTheirGlyph) {
  EXPECT_EQ(predefined_unicode(PredefinedEncoding::WinAnsi, 0x80), U'\u20AC');
  // 0x81 decodes to the bullet's Unicode value, consistent with the glyph-name table checks above.
  EXPECT_EQ(predefined_unicode(PredefinedEncoding::WinAnsi, 0x81), U'\u2022');
  EXPECT_EQ(predefined_unicode(PredefinedEncoding::WinAnsi, 0xE9), U'\u00E9');
  EXPECT_EQ(predefined_unicode(PredefinedEncoding::MacRoman, 0xDB), U'\u00A4');
  EXPECT_EQ(predefined_unicode(PredefinedEncoding::MacRoman, 0xDE), U'\uFB01');
  EXPECT_EQ(predefined_unicode(PredefinedEncoding::MacRoman, 0x41), U'A');
  EXPECT_FALSE(predefined_unicode(PredefinedEncoding::MacRoman, 0xAD));
  EXPECT_FALSE(predefined_unicode(PredefinedEncoding::Standard, 0x41));
}

// The font dictionary of a one-object document.
struct FontFixture {
  explicit FontFixture(const std::string& font) {
    test::PdfBuilder b = test::minimal_document(1);
    number = b.add(font);
    bytes = b.bytes();
    document = std::make_unique<reader::Document>(std::move(*reader::Document::load(bytes)));
  }
  // Fetches object `number`, generation 0, again on each call.
  reader::Object font() const { return *document->object({static_cast<std::uint32_t>(number), 0}); }
  std::vector<std::uint8_t> bytes;
  std::unique_ptr<reader::Document> document;
  int number = 0;
};

TEST(SimpleFontEncodings, DifferencesOverBaseEncoding) {
  // /ignored comes before any code and is dropped, and /B2 replaces /B1 at 66. 300 and the name
  // after 255 fall outside 0–255 and are dropped, as are the string, the huge code and the names
  // after it.
  FontFixture f(
      "<< /Type /Font /Subtype /Type1 /Encoding << /BaseEncoding /WinAnsiEncoding "
      "/Differences [/ignored 65 /A1 /B1 66 /B2 300 /far 255 /last /beyond (x) 9223372036854775807 /max /after] >> >>");
  auto encoding = simple_font_encoding(f.document.get(), f.font(), 32);
  ASSERT_TRUE(encoding);
  EXPECT_EQ(encoding->base, PredefinedEncoding::WinAnsi);
  std::map<std::uint8_t, std::string> expected = {{65, "A1"}, {66, "B2"}, {255, "last"}};
  EXPECT_EQ(encoding->differences, expected);
  EXPECT_EQ(encoding->glyph_name(65), "A1");
  // Codes without a difference fall back to the base: 67 gives C from WinAnsi, and 0 has no name
  // there.
  EXPECT_EQ(encoding->glyph_name(67), "C");
  EXPECT_FALSE(encoding->glyph_name(0));

  FontFixture named("<< /Type /Font /Encoding /MacRomanEncoding >>");
  EXPECT_EQ(simple_font_encoding(named.document.get(), named.font(), 32)->base, PredefinedEncoding::MacRoman);
  FontFixture other("<< /Type /Font /Encoding /Identity-H >>");
  // An encoding name that is not predefined gives a default SimpleFontEncoding, not an error.
  EXPECT_EQ(*simple_font_encoding(other.document.get(), other.font(), 32), SimpleFontEncoding{});
}

TEST(SimpleFontEncodings, Type3GlyphNamesOfShownBytes) {
  FontFixture f("<< /Type /Font /Subtype /Type3 /Encoding << /Differences [1 /one /two] >> >>");
  // Bytes 1, 2, 1, 3: the repeated 1 collapses in the set, and 3, which has no entry in
  // /Differences and no base encoding, adds no name.
  auto names = type3_glyph_names(f.document.get(), f.font(), std::string("\x01\x02\x01\x03", 4), 32);
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::set<std::string>{"one", "two"}));
}

}  // namespace
}  // namespace vellox
