/*
 * Tests the font-embedding inspection of PDF/A and PDF/UA font rules on small documents.
 * FontFixture adds font dictionaries and streams to a minimal PDF and records each font use with
 * its rendering mode and shown bytes. run then prepares the document, wraps the uses in a
 * content-execution summary and calls font_embedding::inspect. Each test reads one or more
 * RuleFailure lists from the resulting FontEmbeddingSummary and compares their descriptions. The
 * expected object numbers assume the first object a test adds is number 4, and later objects
 * follow in order.
 */
#include <gtest/gtest.h>

#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/fonts/font_embedding.hpp"
#include "vellox_validation/model/model.hpp"

namespace vellox {
namespace {

using test::PdfBuilder;
using namespace std::string_literals;

// An sfnt program holding only a `cmap` table with empty format 4
// subtables for the given (platform, encoding) records.
std::string sfnt_with_cmap(std::initializer_list<std::pair<int, int>> records) {
  // Big-endian writers, the byte order sfnt data uses.
  auto u16 = [](std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value & 0xFF));
  };
  auto u32 = [&](std::string& out, unsigned value) {
    u16(out, value >> 16);
    u16(out, value & 0xFFFF);
  };
  std::string cmap;
  // cmap version 0 and the record count.
  u16(cmap, 0);
  u16(cmap, static_cast<unsigned>(records.size()));
  // Every record points at the same single subtable, placed after the 4-byte header and the 8-byte
  // records. For one record that is offset 12.
  const unsigned subtable_offset = 4 + 8 * static_cast<unsigned>(records.size());
  for (auto [platform, encoding] : records) {
    u16(cmap, static_cast<unsigned>(platform));
    u16(cmap, static_cast<unsigned>(encoding));
    u32(cmap, subtable_offset);
  }
  // Format 4 with the one closing segment 0xFFFF.
  for (unsigned value : {4u, 24u, 0u, 2u, 2u, 0u, 0u, 0xFFFFu, 0u, 0xFFFFu, 1u, 0u}) u16(cmap, value);
  std::string font;
  u32(font, 0x00010000);
  // numTables 1 with searchRange 16 and zero entrySelector and rangeShift.
  for (unsigned value : {1u, 16u, 0u, 0u}) u16(font, value);
  font += "cmap";
  u32(font, 0);
  // The table starts after the 12-byte offset table and the one 16-byte table record.
  u32(font, 12 + 16);
  u32(font, static_cast<unsigned>(cmap.size()));
  return font + cmap;
}

// A Type 1 header, an eexec start and a short body, enough to count as an embedded program.
const std::string type1_program = "%!PS-AdobeFont-1.0: Test\n/FontName /Test def\ncurrentfile eexec\n0000";

struct FontFixture {
  PdfBuilder builder = test::minimal_document();
  std::vector<int> fonts;  // object numbers handed to the scan, in order
  // Kept in step with fonts: entry i of each vector describes use i.
  std::vector<std::int64_t> modes;
  std::vector<std::string> shown;
  std::vector<std::string> visible;  // what the executor kept outside mode 3

  int add(std::string body) { return builder.add(std::move(body)); }
  // Mode 3 is invisible text, so the visible bytes stay empty for it while the shown bytes keep
  // what was drawn.
  void use(int number, std::int64_t mode = 0, std::string bytes = "A") {
    fonts.push_back(number);
    modes.push_back(mode);
    visible.push_back(mode == 3 ? "" : bytes);
    shown.push_back(std::move(bytes));
  }

  struct Run {
    Result<FontEmbeddingSummary> summary;
    std::size_t decodes = 0;
  };

  // Each call rebuilds the document bytes, so the same fixture can run again under other limits.
  Run run(InspectionNeed need = InspectionNeed::Required, SafetyLimits limits = {}) const {
    std::vector<std::uint8_t> bytes = builder.bytes();
    auto preparation = prepare_for_validation_with_font_summary(bytes, limits);
    EXPECT_TRUE(preparation.has_value());
    // A fresh RunState per run, so the decode count in the result covers only this run.
    RunState state(limits);
    InspectionContext context{*preparation, limits, ValidationProfile::PdfA1b, state};
    ContentExecutionSummary content;
    for (std::size_t i = 0; i < fonts.size(); ++i) {
      // Every font is addressed with generation 0.
      const PdfObjectId id{static_cast<std::uint32_t>(fonts[i]), 0};
      content_support::FontUse use;
      use.key = ResourceKey::indirect(id);
      use.object = *preparation->document.object(id);
      use.description = "font object " + std::to_string(fonts[i]) + " 0";
      use.rendering_mode = modes[i];
      use.shown_bytes = visible[i];
      // Each use gets a single text run holding its shown bytes.
      use.text_runs.push_back({shown[i], false, std::nullopt, std::nullopt});
      content.fonts.push_back(std::move(use));
    }
    Run result{font_embedding::inspect(context, content, need), 0};
    result.decodes = state.streams.decode_count();
    return result;
  }
};

std::vector<std::string> descriptions(const std::vector<RuleFailure>& findings) {
  std::vector<std::string> out;
  for (const RuleFailure& finding : findings) out.push_back(finding.description);
  return out;
}

using List = std::vector<RuleFailure> FontEmbeddingSummary::*;

struct DictionaryCase {
  const char* name;
  std::string font;
  List list;
  std::vector<std::string> expected;  // phrases after "font object 4 0 "
};

// Font 4 is each case's dictionary. Streams 5 (a Type 1 program) and 6 (an OpenType program) are
// added after it, so references to 5 0 R and 6 0 R resolve.
TEST(FontDictionary, RulesByCase) {
  const std::string embedded_type1 = "/FontDescriptor << /FontFile 5 0 R >>";
  const DictionaryCase cases[] = {
      {"standard 14 needs no widths", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
       &FontEmbeddingSummary::invalid_widths, {}},
      {"other Type 1 needs widths", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Light >>",
       &FontEmbeddingSummary::invalid_widths,
       {"has a missing /Widths array or a size different from /LastChar - /FirstChar + 1"}},
      {"first char", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Light >>",
       &FontEmbeddingSummary::invalid_first_chars, {"has a missing or invalid /FirstChar"}},
      {"empty widths for LastChar = FirstChar - 1",
       "<< /Type /Font /Subtype /TrueType /BaseFont /F /FirstChar 32 /LastChar 31 /Widths [] >>",
       &FontEmbeddingSummary::invalid_widths, {}},
      {"negative span", "<< /Type /Font /Subtype /TrueType /BaseFont /F /FirstChar 32 /LastChar 30 /Widths [] >>",
       &FontEmbeddingSummary::invalid_widths,
       {"has a missing /Widths array or a size different from /LastChar - /FirstChar + 1"}},
      {"overflowing span",
       "<< /Type /Font /Subtype /Type3 /FirstChar -9223372036854775807 /LastChar 9223372036854775807 /Widths [] >>",
       &FontEmbeddingSummary::invalid_widths,
       {"has a missing /Widths array or a size different from /LastChar - /FirstChar + 1"}},
      {"Type 3 without BaseFont", "<< /Type /Font /Subtype /Type3 /FirstChar 0 /LastChar 0 /Widths [0] >>",
       &FontEmbeddingSummary::invalid_base_fonts, {}},
      {"missing Type", "<< /Subtype /Type1 /BaseFont /Courier >>", &FontEmbeddingSummary::invalid_types,
       {"has a missing or invalid /Type instead of /Font"}},
      {"BaseFont a string", "<< /Type /Font /Subtype /Type1 /BaseFont (Courier) /FirstChar 0 /LastChar 0 /Widths [1] >>",
       &FontEmbeddingSummary::invalid_base_fonts, {"has a missing or invalid /BaseFont"}},
      {"OpenType program under PDF/A-1",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FontDescriptor << /FontFile3 6 0 R >> >>",
       &FontEmbeddingSummary::invalid_font_file_subtypes, {"uses unsupported embedded font subtype /OpenType"}},
      {"OpenType program under PDF/A-2",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FontDescriptor << /FontFile3 6 0 R >> >>",
       &FontEmbeddingSummary::invalid_font_file_subtypes_pdfa2, {}},
      {"unknown subtype is skipped", "<< /Subtype /Type9 >>", &FontEmbeddingSummary::invalid_types, {}},
      {"visible and not embedded", "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
       &FontEmbeddingSummary::failures, {""}},
      {"embedded Type 1", "<< /Type /Font /Subtype /Type1 /BaseFont /Courier " + embedded_type1 + " >>",
       &FontEmbeddingSummary::failures, {}},
      {"Type 3 needs no program", "<< /Type /Font /Subtype /Type3 /FirstChar 0 /LastChar 0 /Widths [0] >>",
       &FontEmbeddingSummary::failures, {}},
  };
  for (const DictionaryCase& c : cases) {
    FontFixture fixture;
    const int font = fixture.add(c.font);
    // Added in every case, even where the dictionary does not refer to it, to keep the numbering
    // fixed.
    fixture.builder.add_stream("", type1_program);                // 5
    fixture.builder.add_stream("/Subtype /OpenType", "OTTO....");  // 6
    fixture.use(font);
    auto result = fixture.run();
    ASSERT_TRUE(result.summary) << c.name;
    std::vector<std::string> expected;
    for (const std::string& phrase : c.expected) {
      // An empty phrase stands for a bare "font object 4 0" description, as the not-embedded
      // failure uses.
      expected.push_back(phrase.empty() ? "font object 4 0" : "font object 4 0 " + phrase);
    }
    // Only the list a case selects is compared; other lists may hold findings of their own.
    EXPECT_EQ(descriptions((*result.summary).*c.list), expected) << c.name;
  }
}

// Font 4 is used only in mode 3 and is not reported. Font 5 is also recorded in mode 3, but its
// visible bytes are set to mimic a later visible use. It is reported even though Helvetica is a
// standard 14 font.
TEST(FontEmbedding, VisibilityFollowsEveryUse) {
  FontFixture fixture;
  const int hidden = fixture.add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  const int later_visible = fixture.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  fixture.use(hidden, 3);
  // First shown in rendering mode 3 (invisible OCR text), later visibly:
  // the executor kept the visible bytes.
  fixture.use(later_visible, 3);
  // Overrides the empty string that use() stored for mode 3.
  fixture.visible[1] = "B";
  auto result = fixture.run();
  ASSERT_TRUE(result.summary);
  EXPECT_EQ(descriptions(result.summary->failures), std::vector<std::string>{"font object 5 0"});
}

// Objects: 4 Type 0 over 5; 5 an unembedded CIDFontType2; 6 Type 0 over 7; 7 Type 0 over 6.
TEST(FontEmbedding, Type0DescendantsOneLevelOfCidFonts) {
  FontFixture fixture;
  // 4: Type 0 over an unembedded CIDFontType2 (5); 6: Type 0 whose
  // descendant is itself a Type 0 font (7 -> 5): not followed.
  const int type0 = fixture.add(
      "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [5 0 R] >>");
  fixture.add(
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
      "/Supplement 0 >> >>");
  const int chained = fixture.add(
      "<< /Type /Font /Subtype /Type0 /BaseFont /Y /Encoding /Identity-H /DescendantFonts [7 0 R] >>");
  fixture.add("<< /Type /Font /Subtype /Type0 /BaseFont /Z /Encoding /Identity-H /DescendantFonts [6 0 R] >>");
  fixture.use(type0);
  fixture.use(chained);
  auto result = fixture.run();
  ASSERT_TRUE(result.summary);
  // The one failure comes from 4's descendant. Font 6's descendant is a Type 0 font, which is not
  // followed, so the chain through 7 reports nothing.
  EXPECT_EQ(descriptions(result.summary->failures), std::vector<std::string>{"descendant font object 5 0"});
}

TEST(FontEmbedding, CidFontChecks) {
  FontFixture fixture;
  const std::string info = "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >>";
  // The six-letter-plus prefix in the BaseFont marks a subset, which brings in the CIDSet rule.
  const int font = fixture.add(
      "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+X /Encoding /UniJIS-UCS2-H /DescendantFonts [5 0 R] >>");
  fixture.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+X " + info +
              " /FontDescriptor << /FontFile2 6 0 R >> >>");
  // Stream 6, the FontFile2 program that embeds the descendant.
  fixture.builder.add_stream("", sfnt_with_cmap({{3, 1}}));
  fixture.use(font, 3, "");  // used only invisibly
  auto result = fixture.run();
  ASSERT_TRUE(result.summary);
  const FontEmbeddingSummary& s = *result.summary;
  EXPECT_EQ(descriptions(s.missing_cid_subset_cidsets),
            std::vector<std::string>{"font object 4 0 has a CIDFont subset without a descriptor /CIDSet stream"});
  // The missing /CIDToGIDMap is reported in the PDF/A-2 list even though the font is used only
  // invisibly.
  EXPECT_EQ(s.invalid_cid_to_gid_maps_pdfa2.size(), 1u);
  EXPECT_TRUE(s.invalid_cid_to_gid_maps.empty());  // invisible
  // UniJIS-UCS2-H is Adobe-Japan1-4: it covers the CIDFont's Supplement 2.
  EXPECT_TRUE(s.incompatible_type0_system_info.empty());
  EXPECT_TRUE(s.incompatible_type0_system_info_pdfa2.empty());
  // The predefined CMap is named but not embedded, so it lands in the predefined list and not the
  // general one.
  EXPECT_EQ(s.unembedded_predefined_cmaps.size(), 1u);
  EXPECT_TRUE(s.unembedded_cmaps.empty());
  // The descendant is embedded, so no embedding failure arises.
  EXPECT_TRUE(s.failures.empty());
}

TEST(FontCmaps, EmbeddedCmapRules) {
  struct Case {
    const char* name;
    std::string dictionary;
    std::string program;
    List list;
    std::string phrase;
  };
  // The CIDFont (object 5) always carries Adobe-Identity-0; each case varies only the CMap stream
  // 6.
  const std::string system_info = "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>";
  const Case cases[] = {
      {"WMode only in the dictionary", "/CMapName /Custom /WMode 1 " + system_info,
       "1 begincodespacerange <0000> <FFFF> endcodespacerange", &FontEmbeddingSummary::invalid_cmap_wmodes,
       "has embedded CMap WMode 0 but dictionary /WMode 1"},
      {"usecmap of a Table 118 name", "/CMapName /Custom " + system_info, "/UniJIS-UCS2-H usecmap",
       &FontEmbeddingSummary::invalid_cmap_references, ""},
      {"usecmap outside Table 118", "/CMapName /Custom " + system_info, "/UniGB-UTF8-H usecmap",
       &FontEmbeddingSummary::invalid_cmap_references,
       "references a CMap outside the ISO 32000-1:2008 Table 118 predefined CMap set"},
      {"CID beyond 65,535", "/CMapName /Custom " + system_info, "1 begincidchar <0001> 70000 endcidchar",
       &FontEmbeddingSummary::invalid_cmap_cids, "uses an embedded CMap with a CID greater than 65,535"},
      {"system info differs", "/CMapName /Custom /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) >>", "",
       &FontEmbeddingSummary::incompatible_type0_system_info,
       "has incompatible CIDSystemInfo Registry or Ordering values in its CIDFont and CMap"},
      {"supplement missing", "/CMapName /Custom /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) >>", "",
       &FontEmbeddingSummary::incompatible_type0_system_info_pdfa2,
       "has incompatible CIDSystemInfo Registry, Ordering, or Supplement values in its CIDFont and CMap"},
      {"Identity name ends the checks", "/CMapName /Identity-H /WMode 1", "",
       &FontEmbeddingSummary::invalid_cmap_wmodes, ""},
  };
  for (const Case& c : cases) {
    FontFixture fixture;
    const int font = fixture.add(
        "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding 6 0 R /DescendantFonts [5 0 R] >>");
    fixture.add("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /X " + system_info + " >>");
    fixture.builder.add_stream("/Type /CMap " + c.dictionary, c.program);
    fixture.use(font);
    auto result = fixture.run();
    ASSERT_TRUE(result.summary) << c.name;
    std::vector<std::string> expected;
    // An empty phrase means the selected list must be empty.
    if (!c.phrase.empty()) expected.push_back("font object 4 0 " + c.phrase);
    EXPECT_EQ(descriptions((*result.summary).*c.list), expected) << c.name;
  }
}

TEST(FontCmaps, PredefinedNamesByProfileList) {
  // A null list means no finding in either list. Identity-H needs no embedding.
  const std::pair<std::string, List> cases[] = {
      {"/Identity-H", nullptr},
      {"/UniJIS-UCS2-H", &FontEmbeddingSummary::unembedded_predefined_cmaps},
      {"/UniGB-UTF8-H", &FontEmbeddingSummary::unembedded_cmaps},
      {"99 0 R", &FontEmbeddingSummary::unembedded_cmaps},  // resolves to nothing
  };
  for (const auto& [encoding, list] : cases) {
    FontFixture fixture;
    const int font = fixture.add("<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding " + encoding + " >>");
    fixture.use(font);
    auto result = fixture.run();
    ASSERT_TRUE(result.summary) << encoding;
    // The count over both lists proves the finding is not reported twice.
    const std::size_t total = result.summary->unembedded_cmaps.size() + result.summary->unembedded_predefined_cmaps.size();
    EXPECT_EQ(total, list ? 1u : 0u) << encoding;
    if (list) {
      EXPECT_EQ(((*result.summary).*list).size(), 1u) << encoding;
    }
  }
}

TEST(FontCmaps, DocumentWideScanFindsUnusedOversizedCmaps) {
  FontFixture fixture;
  // The range starts at CID 100 and spans 65,536 codes, so the last CID is 100 + 65,535 = 65,635,
  // above the limit.
  fixture.builder.add_stream("/Type /CMap /CMapName /Big", "1 begincidrange <0000> <FFFF> 100 endcidrange");
  // CID 1 is within range, so stream 5 is not reported.
  fixture.builder.add_stream("/Type /CMap /CMapName /Small", "1 begincidchar <00> 1 endcidchar");
  // The key spelt with a number-sign escape is still the key.
  fixture.builder.add_stream("/Type /CMap /CMap#4Eame /Escaped", "1 begincidchar <00> 70000 endcidchar");
  // The CMap scan covers every stream even when no font uses it and the need is NotApplicable;
  // streams 4 and 6 are reported either way.
  for (InspectionNeed need : {InspectionNeed::Required, InspectionNeed::NotApplicable}) {
    auto result = fixture.run(need);
    ASSERT_TRUE(result.summary);
    EXPECT_EQ(descriptions(result.summary->oversized_cmap_cids),
              (std::vector<std::string>{"embedded CMap stream 4 0 contains a CID greater than 65,535",
                                        "embedded CMap stream 6 0 contains a CID greater than 65,535"}));
  }
  SafetyLimits limits;
  // The CMap streams decode to more than 10 bytes, so the scan fails with an error rather than
  // returning a partial summary, even when the need is NotApplicable.
  limits.max_decoded_stream_size = 10;
  auto limited = fixture.run(InspectionNeed::NotApplicable, limits);
  ASSERT_FALSE(limited.summary);
  EXPECT_EQ(limited.summary.error().kind(), PdfErrorKind::FontDecodeLimit);
}

TEST(FontTrueType, EncodingAndCmapRules) {
  struct Case {
    const char* name;
    // Flag value 4 is the Symbolic bit and 32 the Nonsymbolic bit of the descriptor /Flags.
    int flags;
    std::string encoding;
    std::string program;
    List list;
    std::size_t expected;
  };
  // Each case counts findings in the one list it names. The same cmap can pass in one profile's
  // list and fail in another's, as the two (1,0)-plus-(3,0) cases show.
  const Case cases[] = {
      {"symbolic with one (1,0)", 4, "", sfnt_with_cmap({{1, 0}}), &FontEmbeddingSummary::invalid_symbolic_truetype_cmaps, 0},
      {"symbolic with (1,0) and (3,0), PDF/A-1", 4, "", sfnt_with_cmap({{1, 0}, {3, 0}}),
       &FontEmbeddingSummary::invalid_symbolic_truetype_cmaps, 1},
      {"symbolic with (1,0) and (3,0), PDF/A-2", 4, "", sfnt_with_cmap({{1, 0}, {3, 0}}),
       &FontEmbeddingSummary::invalid_symbolic_truetype_cmaps_pdfa2, 0},
      {"symbolic with an encoding", 4, "/Encoding /WinAnsiEncoding", sfnt_with_cmap({{3, 0}}),
       &FontEmbeddingSummary::invalid_symbolic_truetype_encodings, 1},
      {"non-symbolic WinAnsi with (3,1)", 32, "/Encoding /WinAnsiEncoding", sfnt_with_cmap({{3, 1}}),
       &FontEmbeddingSummary::invalid_nonsymbolic_truetype_encodings_pdfua1, 0},
      {"non-symbolic WinAnsi without (3,1)", 32, "/Encoding /WinAnsiEncoding", sfnt_with_cmap({{1, 0}}),
       &FontEmbeddingSummary::invalid_nonsymbolic_truetype_encodings_pdfua1, 1},
      {"non-symbolic without encoding", 32, "", sfnt_with_cmap({{3, 1}}),
       &FontEmbeddingSummary::invalid_nonsymbolic_truetype_encodings, 1},
      {"non-symbolic with only (3,0)", 32, "/Encoding /WinAnsiEncoding", sfnt_with_cmap({{3, 0}}),
       &FontEmbeddingSummary::invalid_nonsymbolic_truetype_cmaps, 1},
      {"non-symbolic Differences", 32,
       "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /A] >>", sfnt_with_cmap({{3, 1}}),
       &FontEmbeddingSummary::invalid_nonsymbolic_truetype_encodings_pdfa2, 0},
      {"non-symbolic Differences with a name no encoding knows", 32,
       "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /A /uni0042] >>", sfnt_with_cmap({{3, 1}}),
       &FontEmbeddingSummary::invalid_nonsymbolic_truetype_encodings_pdfa2, 1},
      {"non-symbolic Differences without a (3,1) cmap", 32,
       "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /A] >>", sfnt_with_cmap({{1, 0}}),
       &FontEmbeddingSummary::invalid_nonsymbolic_truetype_encodings_pdfa2, 1},
  };
  for (const Case& c : cases) {
    FontFixture fixture;
    const int font = fixture.add("<< /Type /Font /Subtype /TrueType /BaseFont /T /FirstChar 0 /LastChar 0 /Widths [0] " +
                                 c.encoding + " /FontDescriptor 5 0 R >>");
    fixture.add("<< /Type /FontDescriptor /Flags " + std::to_string(c.flags) + " /FontFile2 6 0 R >>");
    fixture.builder.add_stream("", c.program);
    fixture.use(font);
    auto result = fixture.run();
    ASSERT_TRUE(result.summary) << c.name;
    EXPECT_EQ(((*result.summary).*c.list).size(), c.expected) << c.name;
    // Every program here is embedded and parses, so no embedding failure is expected.
    EXPECT_TRUE(result.summary->failures.empty()) << c.name;
  }
}

TEST(FontPrograms, SharedProgramIsDecodedOnceAndLimitsHold) {
  FontFixture fixture;
  // Fonts 4 to 23 share the program 24.
  for (int i = 0; i < 20; ++i) {
    // Each add returns 4, 5, ... 23. Every inline descriptor points at stream 24, which is added
    // after the loop.
    fixture.use(fixture.add("<< /Type /Font /Subtype /TrueType /BaseFont /T /FirstChar 0 /LastChar 0 /Widths [0] "
                            "/Encoding /WinAnsiEncoding /FontDescriptor << /Flags 32 /FontFile2 24 0 R >> >>"));
  }
  fixture.builder.add_stream("", sfnt_with_cmap({{3, 1}}));
  auto result = fixture.run();
  ASSERT_TRUE(result.summary);
  EXPECT_TRUE(result.summary->failures.empty());
  // Twenty fonts refer to the one program, which is decoded a single time.
  EXPECT_EQ(result.decodes, 1u);

  SafetyLimits tight;
  // The program decodes to more than 10 bytes, so the total decoded-content limit stops the run
  // with an error.
  tight.max_total_decoded_content_size = 10;
  auto limited = fixture.run(InspectionNeed::Required, tight);
  ASSERT_FALSE(limited.summary);
  EXPECT_EQ(limited.summary.error().kind(), PdfErrorKind::TotalDecodedStreamLimit);
}

TEST(FontPrograms, InvalidProgramsAreNotEmbedded) {
  // Each program is malformed for its key, so the font counts as not embedded.
  const std::pair<std::string, std::string> cases[] = {
      {"/FontFile", "%!PS-AdobeFont without the encrypted part"},
      {"/FontFile", "\x80"},
      {"/FontFile2", "\x00\x01\x00\x00\x00\x05"s},            // a directory cut short
      {"/FontFile3", "\x01\x00\x04\x01\x00\x01\x01\x01"s},  // CFF INDEX offsets past the data
  };
  for (const auto& [key, program] : cases) {
    FontFixture fixture;
    const int font = fixture.add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FontDescriptor << " + key +
                                 " 5 0 R >> >>");
    // A FontFile3 program needs a /Subtype, and /Type1C marks it as CFF.
    fixture.builder.add_stream(key == "/FontFile3" ? "/Subtype /Type1C" : "", program);
    fixture.use(font);
    auto result = fixture.run();
    ASSERT_TRUE(result.summary) << key;
    EXPECT_EQ(result.summary->failures.size(), 1u) << key;
  }
}

}  // namespace
}  // namespace vellox
