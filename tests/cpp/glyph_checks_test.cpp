// What was shown with a font against its embedded program: glyph presence,
// .notdef, widths, and the glyph sets of subset fonts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/font_program_builders.hpp"
#include "tests/support/loaded_document.hpp"
#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/fonts/font_embedding.hpp"
#include "vellox_validation/fonts/glyph_tables.hpp"
#include "vellox_validation/fonts/subset_names.hpp"
#include "vellox_validation/model/model.hpp"

namespace vellox {
namespace {

using namespace std::string_literals;
using font_embedding::CidWidths;
using test::PdfBuilder;
using test::u16;

// A TrueType program of three glyphs (advances 500, 600, 700 in 1000 units
// per em) whose one `cmap` subtable maps `code` to glyph 1.
std::string truetype_program(int platform, int encoding, unsigned code) {
  // Per the TrueType format, bytes 18 and 19 of head hold unitsPerEm big-endian; here they give
  // the 1000 named above.
  std::string head(54, '\0');
  head[18] = 0x03;
  head[19] = static_cast<char>(0xE8);
  std::string hhea(36, '\0');
  // The final byte of hhea is the low byte of numberOfHMetrics, so each of the three glyphs gets
  // its own advance.
  hhea[35] = 3;
  std::string hmtx;
  // Each glyph gets an advance and then a zero left side bearing, appended by u16 as two bytes
  // each.
  for (unsigned value : {500u, 0u, 600u, 0u, 700u, 0u}) u16(hmtx, value);
  // maxp begins with version 1.0, then the glyph count, 3.
  std::string maxp = "\x00\x01\x00\x00"s;
  u16(maxp, 3);
  // The delta makes code map to glyph 1 modulo 65536: for 0x41 (65) it is (1 - 65) & 0xFFFF =
  // 65472, and 65 + 65472 = 65537 wraps to 1.
  const std::string cmap = test::cmap_table({{platform, encoding, test::format_4(code, code, (1 - code) & 0xFFFF)}});
  return test::sfnt({{"cmap", cmap}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx}, {"maxp", maxp}});
}

// A Type 1 program with the glyphs .notdef (width 0), A (250) and B (500),
// whose built-in encoding puts B at code 67.
std::string type1_program(const std::vector<std::pair<std::string, int>>& glyphs = {
                              {".notdef", 0}, {"A", 250}, {"B", 500}}) {
  // The leading abcd fills the four bytes the Type 1 format keeps at the start of the eexec
  // section. lenIV 4 and a CharStrings dictionary follow.
  std::string secret = "abcddup /Private 8 dict dup begin /lenIV 4 def\n2 index /CharStrings 4 dict dup begin\n";
  for (const auto& [name, width] : glyphs) {
    const std::string data = test::charstring(width);
    // Writes each glyph as /name length RD bytes ND, where the length counts the charstring bytes
    // after RD.
    secret += "/" + name + " " + std::to_string(data.size()) + " RD " + data + " ND\n";
  }
  secret += "end\nend\nmark currentfile closefile\n";
  std::string hex;
  // 55665 is the eexec key of the Type 1 format. The encrypted bytes are written as lowercase hex,
  // high nibble first.
  for (unsigned char c : test::encrypt(secret, 55665)) {
    hex += "0123456789abcdef"[c >> 4];
    hex += "0123456789abcdef"[c & 15];
  }
  // The clear-text built-in encoding names only B, at 67, so code 67 reaches B even when the PDF
  // encoding gives it no name.
  return "%!PS-AdobeFont-1.0: T\n/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 67 /B put\n"
         "readonly def\ncurrentfile eexec\n" +
         hex + "\ncleartomark\n";
}

// One use of a font by content: the font's object number, the bytes shown with it and the text
// rendering mode.
struct Use {
  int font;
  std::string shown;
  std::int64_t mode = 0;
};

// Builds a document around fonts and replays the recorded uses as if content had shown them, with
// no content stream.
struct FontFixture {
  PdfBuilder builder = test::minimal_document();
  std::vector<Use> uses;

  int add(std::string body) { return builder.add(std::move(body)); }
  int stream(std::string dictionary, std::string data) { return builder.add_stream(std::move(dictionary), std::move(data)); }
  void use(int font, std::string shown, std::int64_t mode = 0) { uses.push_back({font, std::move(shown), mode}); }

  struct Run {
    Result<FontEmbeddingSummary> summary;
    std::size_t decodes = 0;
  };
  // Prepares the built bytes with a font summary and turns uses into a ContentExecutionSummary for
  // font_embedding::inspect. decodes is the stream decode count of the run state afterwards.
  Run run(SafetyLimits limits = {}) const {
    std::vector<std::uint8_t> bytes = builder.bytes();
    auto preparation = prepare_for_validation_with_font_summary(bytes, limits);
    EXPECT_TRUE(preparation.has_value());
    RunState state(limits);
    InspectionContext context{*preparation, limits, ValidationProfile::PdfUa1, state};
    ContentExecutionSummary content;
    for (const Use& u : uses) {
      // Fonts are named by object number at generation 0, so use() must name an object added to
      // this fixture.
      const PdfObjectId id{static_cast<std::uint32_t>(u.font), 0};
      content_support::FontUse use;
      use.key = ResourceKey::indirect(id);
      use.object = *preparation->document.object(id);
      use.description = "font object " + std::to_string(u.font) + " 0";
      use.rendering_mode = u.mode;
      // In rendering mode 3 the bytes go only into the text run, not into shown_bytes; this
      // separates the PDF/A and PDF/UA-1 .notdef lists below.
      use.shown_bytes = u.mode == 3 ? "" : u.shown;
      use.text_runs.push_back({u.shown, false, std::nullopt, std::nullopt});
      content.fonts.push_back(std::move(use));
    }
    Run result{font_embedding::inspect(context, content, InspectionNeed::Required), 0};
    result.decodes = state.streams.decode_count();
    return result;
  }
};

using List = std::vector<RuleFailure> FontEmbeddingSummary::*;

// The phrases (after "font object N 0 ") of one list.
std::vector<std::string> phrases(const FontEmbeddingSummary& summary, List list, int font) {
  // Descriptions without the prefix, such as those for other fonts, stay whole so a stray finding
  // still shows in the comparison.
  const std::string prefix = "font object " + std::to_string(font) + " 0 ";
  std::vector<std::string> out;
  for (const RuleFailure& finding : summary.*list) {
    out.push_back(finding.description.starts_with(prefix) ? finding.description.substr(prefix.size())
                                                          : finding.description);
  }
  return out;
}

using Phrases = std::vector<std::string>;
// The two .notdef phrases differ only in whether a byte or a CID was shown.
constexpr std::string_view notdef_byte = "references the .notdef glyph for a rendered byte";
constexpr std::string_view notdef_cid = "references the .notdef glyph for a rendered CID";

TEST(GlyphChecks, TrueTypeGlyphsAndWidths) {
  struct Case {
    const char* name;
    std::string flags_and_encoding;
    unsigned mapped;  // the code the cmap maps to glyph 1
    int platform, encoding;
    std::string shown;
    std::string widths;  // for FirstChar 65
    Phrases missing, widths_found;
    bool notdef = false;
  };
  // flags_and_encoding closes the descriptor itself, so any /Encoding in it goes into the font
  // dictionary. /Flags 32 marks a nonsymbolic font, /Flags 4 a symbolic one. Glyph 1 is 600 wide:
  // /Widths 601 passes and 601.001 is reported, so a difference of exactly 1 is tolerated.
  const Case cases[] = {
      {"width off by exactly 1", "/Flags 32 >> /Encoding /WinAnsiEncoding", 0x41, 3, 1, "A", "[601]", {}, {}},
      {"width off by more than 1", "/Flags 32 >> /Encoding /WinAnsiEncoding", 0x41, 3, 1, "A", "[601.001]", {},
       {"has rendered byte 65 width 600.000 in its embedded TrueType program but 601.001 in /Widths"}},
      {"unmapped byte", "/Flags 32 >> /Encoding /WinAnsiEncoding", 0x41, 3, 1, "AB", "[600 600]",
       {"has no embedded TrueType glyph for rendered byte 66"}, {}, true},
      // 0xE9 is e acute in WinAnsi: looked up as U+00E9.
      {"non-ASCII through Unicode, outside /Widths", "/Flags 32 >> /Encoding /WinAnsiEncoding", 0xE9, 3, 1,
       "\xE9", "[]", {}, {}},
      {"symbolic through (3,0) at 0xF000 + byte", "/Flags 4 >>", 0xF041, 3, 0, "A", "[700]", {},
       {"has rendered byte 65 width 600.000 in its embedded TrueType program but 700.000 in /Widths"}},
      {"symbolic with an /Encoding is not looked into", "/Flags 4 >> /Encoding /WinAnsiEncoding", 0xF041, 3, 0, "B",
       "[0]", {}, {}},
      {"StandardEncoding is not looked into", "/Flags 32 >> /Encoding /StandardEncoding", 0x41, 3, 1, "B", "[0]",
       {}, {}},
  };
  for (const Case& c : cases) {
    FontFixture fixture;
    const int font = fixture.add("<< /Type /Font /Subtype /TrueType /BaseFont /T /FirstChar 65 /LastChar 66 /Widths " +
                                 c.widths + " /FontDescriptor << /FontFile2 5 0 R " + c.flags_and_encoding + " >>");
    // The program becomes object 5, matching /FontFile2 5 0 R in the font dictionary, object 4.
    fixture.stream("", truetype_program(c.platform, c.encoding, c.mapped));
    fixture.use(font, c.shown);
    auto result = fixture.run();
    ASSERT_TRUE(result.summary) << c.name;
    const FontEmbeddingSummary& s = *result.summary;
    EXPECT_EQ(phrases(s, &FontEmbeddingSummary::missing_truetype_glyphs, font), c.missing) << c.name;
    EXPECT_EQ(phrases(s, &FontEmbeddingSummary::inconsistent_truetype_widths, font), c.widths_found) << c.name;
    EXPECT_EQ(phrases(s, &FontEmbeddingSummary::notdef_glyphs, font),
              c.notdef ? Phrases{std::string(notdef_byte)} : Phrases{})
        << c.name;
  }
}

TEST(GlyphChecks, Type1GlyphNamesAndWidths) {
  FontFixture fixture;
  // 65 A (250 = 250), 66 C (not in the program: width 0 against 400),
  // 67 B through the program's own encoding (500, outside /Widths: against
  // 0), 68 without any name: .notdef.
  const int font = fixture.add(
      "<< /Type /Font /Subtype /Type1 /BaseFont /T /FirstChar 65 /LastChar 66 /Widths [250 400] "
      "/Encoding << /Differences [65 /A /C] >> /FontDescriptor << /FontFile 5 0 R >> >>");
  fixture.stream("", type1_program());
  fixture.use(font, "ABCD");
  auto result = fixture.run();
  ASSERT_TRUE(result.summary);
  const FontEmbeddingSummary& s = *result.summary;
  // /Differences names byte 66 C, which the program lacks, so it is missing and its width counts
  // as 0 against 400.
  EXPECT_EQ(phrases(s, &FontEmbeddingSummary::missing_type1_glyphs, font),
            Phrases{"has no embedded Type1 glyph for rendered byte 66"});
  // Type1 width mismatches go into the same inconsistent_truetype_widths list; byte 67 lies
  // outside /Widths and is compared against 0.
  EXPECT_EQ(phrases(s, &FontEmbeddingSummary::inconsistent_truetype_widths, font),
            (Phrases{"has rendered byte 66 width 0.000 in its embedded Type1 program but 400.000 in /Widths",
                     "has rendered byte 67 width 500.000 in its embedded Type1 program but 0.000 in /Widths"}));
  // Byte 68 has no name at all and gives the one .notdef finding.
  EXPECT_EQ(phrases(s, &FontEmbeddingSummary::notdef_glyphs, font), Phrases{std::string(notdef_byte)});
}

TEST(GlyphChecks, Type3WidthsFromTheGlyphProcedures) {
  FontFixture fixture;
  // a: "500 0 d0" (500 = 500); b: a comment line, then d1 with width 0
  // (against 500); c: no /CharProcs entry.
  const int font = fixture.add(
      "<< /Type /Font /Subtype /Type3 /FirstChar 97 /LastChar 99 /Widths [500 500 500] /FontMatrix [0.001 0 0 0.001 "
      "0 0] /Encoding << /Differences [97 /a /b /c] >> /CharProcs << /a 5 0 R /b 6 0 R >> >>");
  // Object 5 draws glyph a and object 6 glyph b; c has no procedure.
  fixture.stream("", "500 0 d0\n0 0 m");
  // The comment line is skipped, so the width is d1's first operand, 0, not the commented 500.
  fixture.stream("", "% 500 0 d0\n0 0 0 0 10 10 d1");
  fixture.use(font, "abc");
  auto result = fixture.run();
  ASSERT_TRUE(result.summary);
  const FontEmbeddingSummary& s = *result.summary;
  // Only b is reported here: a's 500 matches, and c goes to the missing list instead.
  EXPECT_EQ(phrases(s, &FontEmbeddingSummary::inconsistent_truetype_widths, font),
            Phrases{"has rendered Type3 byte 98 width 0.000 in its /CharProc but 500.000 in /Widths"});
  EXPECT_EQ(phrases(s, &FontEmbeddingSummary::missing_type1_glyphs, font),
            Phrases{"has no Type3 /CharProcs entry for rendered byte 99"});
}

TEST(GlyphChecks, SharedGlyphProcedureIsReadOnce) {
  // 256 glyph names, every one drawn by the same large procedure: it is
  // decoded once for the run, and only its first tokens are read.
  FontFixture fixture;
  std::string names;
  std::string procedures;
  std::string widths;
  std::string shown;
  // Codes 0 to 255 each get their own name, all drawn by object 5, and each byte is shown once.
  for (int code = 0; code < 256; ++code) {
    names += " /g" + std::to_string(code);
    procedures += " /g" + std::to_string(code) + " 5 0 R";
    widths += " 300";
    shown.push_back(static_cast<char>(code));
  }
  const int font = fixture.add("<< /Type /Font /Subtype /Type3 /FirstChar 0 /LastChar 255 /Widths [" + widths +
                               "] /Encoding << /Differences [0" + names + "] >> /CharProcs <<" + procedures + " >> >>");
  std::string drawing = "300 0 d0\n";
  while (drawing.size() < (1 << 20)) drawing += "0 0 m 10 10 l S\n";
  fixture.stream("", drawing);
  fixture.use(font, shown);
  auto result = fixture.run();
  ASSERT_TRUE(result.summary);
  EXPECT_TRUE(result.summary->inconsistent_truetype_widths.empty());
  // One decode for 256 glyph uses shows that the procedure is decoded once and reused within the
  // run.
  EXPECT_EQ(result.decodes, 1u);
}

// defaultWidthX 300, nominalWidthX 500; "50 100 hmoveto endchar" is 550
// wide.
const std::string widths_private = "\xf7\xc0\x14\xf8\x88\x15"s;
const std::string wide_glyph = "\xbd\xef\x16\x0e"s;

TEST(GlyphChecks, CompactFontGlyphsAndWidths) {
  // A Type1C program of .notdef and "space" (ISOAdobe charset, Standard
  // encoding). 32 is space (550 against 500); 65 is A, which the program
  // lacks; 66 is named .notdef by /Differences, and the program's .notdef
  // is glyph 0.
  FontFixture fixture;
  const int font = fixture.add(
      "<< /Type /Font /Subtype /Type1 /BaseFont /T /FirstChar 32 /LastChar 32 /Widths [500] /Encoding << "
      "/BaseEncoding /WinAnsiEncoding /Differences [66 /.notdef] >> /FontDescriptor << /FontFile3 5 0 R >> >>");
  // The charstrings are glyph 0, .notdef, and glyph 1, the 550-wide glyph that the charset makes
  // space.
  fixture.stream("/Subtype /Type1C", test::cff_font({"\x0e"s, wide_glyph}, widths_private, ""));
  fixture.use(font, " AB");
  auto result = fixture.run();
  ASSERT_TRUE(result.summary);
  const FontEmbeddingSummary& s = *result.summary;
  EXPECT_EQ(phrases(s, &FontEmbeddingSummary::missing_type1_glyphs, font),
            Phrases{"has no embedded Type1C glyph for rendered byte 65"});
  EXPECT_EQ(phrases(s, &FontEmbeddingSummary::inconsistent_truetype_widths, font),
            Phrases{"has rendered byte 32 width 550.000 in its embedded Type1C program but 500.000 in /Widths"});
  // Two identical .notdef phrases are expected, while the space maps to a real glyph.
  EXPECT_EQ(phrases(s, &FontEmbeddingSummary::notdef_glyphs, font), Phrases(2, std::string(notdef_byte)));

  // A CID-keyed program whose glyphs 1 and 2 are CIDs 100 and 101.
  FontFixture keyed;
  const int type0 = keyed.add(
      "<< /Type /Font /Subtype /Type0 /BaseFont /C /Encoding /Identity-H /DescendantFonts [5 0 R] >>");
  keyed.add("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /C /CIDSystemInfo << /Registry (Adobe) /Ordering "
            "(Identity) /Supplement 0 >> /DW 550 /W [100 [500]] /FontDescriptor << /FontFile3 6 0 R >> >>");
  const std::string identity = "\x8c\x8b\x8b\x8c\x8b\x8b\x0c\x07"s;
  const std::string thousandth = "\x1e\xa0\x01\xff\x8b\x8b\x1e\xa0\x01\xff\x8b\x8b\x0c\x07"s;
  // CffParts is filled in field order, then the charset gets the two values 100 and 1, each
  // appended by u16 as two bytes.
  test::CffParts parts{{"\x0e"s, wide_glyph, wide_glyph}, widths_private, identity, thousandth, {}, "\x02"s, {}};
  u16(parts.charset, 100);
  u16(parts.charset, 1);
  keyed.stream("/Subtype /CIDFontType0C", test::cff_font(parts));
  // Identity-H reads two bytes per code, so the shown CIDs are 100, 101 and 7.
  keyed.use(type0, "\x00\x64\x00\x65\x00\x07"s);
  auto keyed_result = keyed.run();
  ASSERT_TRUE(keyed_result.summary);
  // CID 7 has no glyph, CID 101 falls back to /DW 550 and matches its 550-wide glyph, and only CID
  // 100 with /W 500 is reported.
  EXPECT_EQ(phrases(*keyed_result.summary, &FontEmbeddingSummary::missing_truetype_glyphs, type0),
            Phrases{"has no embedded CIDFontType0C glyph for rendered CID 7"});
  EXPECT_EQ(phrases(*keyed_result.summary, &FontEmbeddingSummary::inconsistent_truetype_widths, type0),
            Phrases{"has rendered CID 100 width 550.000 in its embedded CIDFontType0C program but 500.000 in /W or "
                    "/DW"});
}

TEST(GlyphChecks, CidWidthsTable) {
  struct Case {
    const char* name;
    std::string entries;
    std::vector<std::pair<std::uint16_t, std::optional<double>>> widths;
  };
  // /DW applies only when the /W reading ended normally and no group covers the CID. In the
  // first-group case, CID 5 lies in both 1..10 and 5..6 and takes 300 from the first. CID 11 takes
  // 1 from 0..65535. A truncated or negative entry leaves later CIDs with no width at all.
  const Case cases[] = {
      {"an entry that is no number has no width, not /DW", "/DW 1000 /W [1 [500 /N 600]]",
       {{1, 500}, {2, std::nullopt}, {3, 600}, {4, 1000}}},
      {"cut short: only the groups read", "/DW 1000 /W [1 [500] 5]", {{1, 500}, {7, std::nullopt}}},
      {"no /W", "/DW 1000", {{0, 1000}, {65535, 1000}}},
      {"no /DW", "/W [1 2 300]", {{2, 300}, {3, std::nullopt}}},
      {"the first group that covers a CID decides", "/DW 7 /W [1 10 300 5 [400 410] 0 65535 1]",
       {{5, 300}, {10, 300}, {11, 1}, {0, 1}}},
      {"a later group fills what earlier ones leave", "/W [5 [100] 1 9 200 3 [30 40 50]]",
       {{5, 100}, {1, 200}, {4, 200}, {9, 200}, {10, std::nullopt}}},
      {"a range that ends before it starts", "/DW 7 /W [10 5 300]", {{5, 7}, {10, 7}}},
      {"negative and oversized CIDs stop the reading", "/DW 7 /W [3 [1] -1 [2]]", {{3, 1}, {4, std::nullopt}}},
      {"a real width is read in single precision", "/W [1 [0.1]]", {{1, static_cast<double>(0.1f)}}},
  };
  for (const Case& c : cases) {
    PdfBuilder builder = test::minimal_document();
    const int font = builder.add("<< /Type /Font /Subtype /CIDFontType2 " + c.entries + " >>");
    auto loaded = test::load_document(builder);
    auto widths = font_embedding::parse_cid_widths(&loaded.document, 32, loaded.object(font));
    ASSERT_TRUE(widths) << c.name;
    // nullopt means the table gives the CID no width.
    for (const auto& [cid, expected] : c.widths) EXPECT_EQ(widths->width_for(cid), expected) << c.name << " " << cid;
  }
}

// A Type 0 font (4) over a CIDFontType2 subset (5) whose program (6) has
// three glyphs; `descendant` adds entries to the CIDFont, `descriptor` to
// its descriptor.
int cid_font(FontFixture& fixture, const std::string& descendant, const std::string& descriptor) {
  // Object numbers are fixed: Type0 font 4, CIDFont 5 and program 6, so a caller's next stream is
  // object 7.
  const int font = fixture.add(
      "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+C /Encoding /Identity-H /DescendantFonts [5 0 R] >>");
  fixture.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+C /CIDSystemInfo << /Registry (Adobe) "
              "/Ordering (Identity) /Supplement 0 >> " +
              descendant + " /FontDescriptor << /FontFile2 6 0 R " + descriptor + " >> >>");
  // Glyphs 0, 1 and 2 of this program are 500, 600 and 700 wide.
  fixture.stream("", truetype_program(3, 1, 0x41));
  return font;
}

TEST(GlyphChecks, CidFontType2GlyphsAndWidths) {
  FontFixture fixture;
  const int font = cid_font(fixture, "/CIDToGIDMap /Identity /W [1 [650 700]]", "");
  // Identity-H codes for CIDs 0, 1, 2 and 5.
  fixture.use(font, "\x00\x00\x00\x01\x00\x02\x00\x05"s);
  auto result = fixture.run();
  ASSERT_TRUE(result.summary);
  const FontEmbeddingSummary& s = *result.summary;
  // CID 0 is found twice: by the .notdef check over all shown CIDs, and by
  // the CIDFont check, which runs after the list is settled.
  EXPECT_EQ(phrases(s, &FontEmbeddingSummary::notdef_glyphs, font), Phrases(2, std::string(notdef_cid)));
  EXPECT_EQ(phrases(s, &FontEmbeddingSummary::missing_truetype_glyphs, font),
            Phrases{"has no embedded CIDFontType2 glyph for rendered CID 5"});
  // CID 1 uses glyph 1, 600 wide against 650. CID 2 uses glyph 2, whose 700 matches. CID 5 lies
  // past the three glyphs.
  EXPECT_EQ(phrases(s, &FontEmbeddingSummary::inconsistent_truetype_widths, font),
            Phrases{"has rendered CID 1 width 600.000 in its embedded CIDFontType2 program but 650.000 in /DW"});

  // Through a /CIDToGIDMap stream: CID 1 -> glyph 2 (700 = 700); CID 2 ->
  // glyph 0, which is .notdef and still has its width compared; CID 3 has
  // no entry in the map and is not looked at.
  FontFixture mapped;
  const int other = cid_font(mapped, "/CIDToGIDMap 7 0 R /W [1 [700 450 1]]", "");
  // Two bytes per CID: CID 0 to glyph 0, CID 1 to glyph 2 and CID 2 to glyph 0; the map ends
  // before CID 3.
  mapped.stream("", "\x00\x00\x00\x02\x00\x00"s);
  mapped.use(other, "\x00\x01\x00\x02\x00\x03"s);
  auto mapped_result = mapped.run();
  ASSERT_TRUE(mapped_result.summary);
  EXPECT_EQ(phrases(*mapped_result.summary, &FontEmbeddingSummary::notdef_glyphs, other),
            Phrases{std::string(notdef_cid)});
  EXPECT_EQ(phrases(*mapped_result.summary, &FontEmbeddingSummary::inconsistent_truetype_widths, other),
            Phrases{"has rendered CID 2 width 500.000 in its embedded CIDFontType2 program but 450.000 in /DW"});
}

TEST(GlyphChecks, NotdefFromEveryTextShowingOperator) {
  // Code 1 is named .notdef; shown only in rendering mode 3 it counts for
  // PDF/UA, not for PDF/A.
  FontFixture fixture;
  // Helvetica has no embedded program here, so only the encoding decides the .notdef check.
  const int font = fixture.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [1 "
                               "/.notdef] >> >>");
  fixture.use(font, "\x01", 3);
  auto result = fixture.run();
  ASSERT_TRUE(result.summary);
  // Mode 3 leaves shown_bytes empty, so the PDF/A list stays empty while the text run still
  // reaches the PDF/UA-1 list.
  EXPECT_TRUE(result.summary->notdef_glyphs.empty());
  EXPECT_EQ(phrases(*result.summary, &FontEmbeddingSummary::notdef_glyphs_pdfua1, font),
            Phrases{"references the .notdef glyph from a PDF/UA-1 text showing operator"});
}

// ------------------------------------------------------------ subsets

TEST(SubsetNames, SubsetTagsAndCharSetNames) {
  // A subset tag is exactly six uppercase letters and a plus sign, and the name after it may be
  // empty.
  const std::pair<const char*, bool> names[] = {
      {"ABCDEF+Times", true}, {"ABCDEF+", true}, {"ABCDEF", false}, {"ABcDEF+Times", false}, {"ABCDEF-Times", false}};
  for (auto [name, subset] : names) EXPECT_EQ(font_embedding::is_subset_font_name(name), subset) << name;

  using Names = std::set<std::string>;
  const std::pair<std::string, Names> charsets[] = {
      {"/A/B/space", {"A", "B", "space"}},
      {"x /A /B\n/A", {"A", "B"}},         // text before the first slash, blanks, duplicates
      {"//A// /", {"A"}},                  // unbalanced slashes name nothing more
      {"/A B/C", {"A", "C"}},              // only the first word of a piece
      {"/\xC3\x28", {}},                   // not UTF-8
      {"", {}},
  };
  for (const auto& [charset, expected] : charsets) {
    EXPECT_EQ(font_embedding::type1_charset_names(charset), expected) << charset;
  }
}

TEST(SubsetChecks, Type1CharSets) {
  struct Case {
    const char* name;
    std::string charset;  // descriptor entry
    std::string shown;
    Phrases subset, pdfua1;
  };
  // Shown glyphs missing from /CharSet go to the subset list. Program glyphs missing from /CharSet
  // go to the PDF/UA-1 list, except .notdef. Extra names and slashes that name nothing go to
  // neither list.
  const Case cases[] = {
      {"every program glyph listed", "/CharSet (/A/B)", "AB", {}, {}},
      {".notdef is never required", "/CharSet (/A/B/.notdef)", "AB", {}, {}},
      {"an extra name", "/CharSet (/A/B/C)", "AB", {},
       {"has a descriptor /CharSet that omits a glyph from its embedded Type1 program"}},
      {"a shown glyph unlisted", "/CharSet (/A)", "AB", {"has a rendered Type1 glyph absent from its descriptor /CharSet"},
       {"has a descriptor /CharSet that omits a glyph from its embedded Type1 program"}},
      {"no /CharSet", "", "A", {"is a Type1 subset without a descriptor /CharSet string"}, {}},
      {"unbalanced slashes", "/CharSet (A//B/)", "B", {},
       {"has a descriptor /CharSet that omits a glyph from its embedded Type1 program"}},
  };
  for (const Case& c : cases) {
    FontFixture fixture;
    // With StandardEncoding, bytes 65 and 66 are A and B, the program's two glyphs besides
    // .notdef.
    const int font = fixture.add(
        "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+T /FirstChar 65 /LastChar 66 /Widths [250 500] /Encoding "
        "/StandardEncoding /FontDescriptor << /FontFile 5 0 R " +
        c.charset + " >> >>");
    fixture.stream("", type1_program());
    fixture.use(font, c.shown);
    auto result = fixture.run();
    ASSERT_TRUE(result.summary) << c.name;
    EXPECT_EQ(phrases(*result.summary, &FontEmbeddingSummary::invalid_type1_subset_charsets, font), c.subset)
        << c.name;
    EXPECT_EQ(phrases(*result.summary, &FontEmbeddingSummary::invalid_type1_charsets_pdfua1, font), c.pdfua1)
        << c.name;
    // PDF/A-2 and PDF/A-3 do not require /CharSet; a present one is checked.
    Phrases pdfa2 = c.subset;
    // PDF/A-2 expects the same subset findings minus the one for a missing /CharSet.
    std::erase(pdfa2, "is a Type1 subset without a descriptor /CharSet string");
    EXPECT_EQ(phrases(*result.summary, &FontEmbeddingSummary::invalid_type1_subset_charsets_pdfa2, font), pdfa2)
        << c.name;
    // PDF/A-1b reports from the subset list and PDF/A-2b from the derived list; the rule is
    // matched by the end of its id.
    for (ValidationProfile profile : {ValidationProfile::PdfA1b, ValidationProfile::PdfA2b}) {
      ValidationFailures failures;
      font_embedding::validate_font_dictionaries(profile, *result.summary, failures);
      const bool reported = std::ranges::any_of(
          failures.entries, [](const ValidationFailure& f) { return f.rule_id.ends_with("TYPE1-SUBSET-CHARSET-001"); });
      EXPECT_EQ(reported, !(profile == ValidationProfile::PdfA1b ? c.subset : pdfa2).empty()) << c.name;
    }
  }
}

TEST(SubsetChecks, CidSetsAgainstShownAndProgramCids) {
  // The program holds glyphs 1 and 2 (Identity: CIDs 1 and 2).
  struct Case {
    const char* name;
    std::string cid_set;
    std::string shown;
    bool rendered_absent, program_absent;
  };
  // CIDSet bits start at the high bit of the first byte: 0xE0 marks CIDs 0 to 2 and 0xC0 only 0
  // and 1. A one-byte set covers CIDs 0 to 7, so a shown CID 8 lies past it.
  const Case cases[] = {
      {"bits for 0, 1 and 2", "\xE0"s, "\x00\x00\x00\x01\x00\x02"s, false, false},
      {"extra bits are allowed", "\xFF\xFF"s, "\x00\x01"s, false, false},
      {"a shown CID past the end", "\xE0"s, "\x00\x08"s, true, false},
      {"a program CID unmarked", "\xC0"s, "\x00\x01"s, false, true},
      {"empty", ""s, "\x00\x00"s, false, true},
  };
  for (const Case& c : cases) {
    FontFixture fixture;
    // The CIDSet stream becomes object 7, added right after the three objects of cid_font.
    const int font = cid_font(fixture, "/CIDToGIDMap /Identity", "/CIDSet 7 0 R");
    fixture.stream("", c.cid_set);
    fixture.use(font, c.shown);
    auto result = fixture.run();
    ASSERT_TRUE(result.summary) << c.name;
    EXPECT_EQ(result.summary->invalid_cid_subset_cidsets.size(), c.rendered_absent ? 1u : 0u) << c.name;
    EXPECT_EQ(result.summary->invalid_cid_subset_cidsets_pdfua1.size(), c.program_absent ? 1u : 0u) << c.name;
    // Each case has a /CIDSet, so none is reported missing.
    EXPECT_TRUE(result.summary->missing_cid_subset_cidsets.empty()) << c.name;
  }
}

}  // namespace
}  // namespace vellox
