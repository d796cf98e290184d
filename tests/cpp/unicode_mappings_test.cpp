/*
 * Exercises the ToUnicode side of font checking at three levels: UnicodeCmap::parse and the
 * lookups on a parsed map, the glyph-name sets and Type 1 CharSet reading, and the font_embedding
 * and unicode_names scans over small documents built with PdfBuilder. Parsing reports in two
 * layers: an error for a run-ending limit, and an empty optional for a malformed program, which
 * the helper parsed folds into one optional. ScanFixture turns a list of font uses into a
 * ContentExecutionSummary, runs font_embedding::inspect under PDF/A-1a, and reads back the
 * findings and the parse count kept in the run state. The unicode_names test builds its own
 * preparation, run state and context in the same order for each document.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/fonts/font_embedding.hpp"
#include "vellox_validation/fonts/glyph_name_sets.hpp"
#include "vellox_validation/fonts/subset_names.hpp"
#include "vellox_validation/fonts/unicode_cmap.hpp"
#include "vellox_validation/fonts/unicode_names.hpp"
#include "vellox_validation/model/model.hpp"

namespace vellox {
namespace {

using font_embedding::UnicodeCmap;
using namespace std::string_literals;

// Wraps entries in a complete CMap program whose codespace range covers one-byte codes; the tests
// below still look up two- and five-byte sources and expect a lookup to match only the exact
// source bytes.
std::string cmap_program(const std::string& body) {
  return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n1 begincodespacerange <00> <FF> "
         "endcodespacerange\n" +
         body + "\nendcmap CMapName currentdict /CMap defineresource pop end end";
}

// Fails the test only when parse returns an error, such as passing limit; a malformed program
// parses to an empty optional, which is passed on so callers can expect either outcome.
std::optional<UnicodeCmap> parsed(const std::string& body, std::uint64_t limit = 1000000) {
  auto result = UnicodeCmap::parse(cmap_program(body), limit);
  EXPECT_TRUE(result) << body;
  return result ? std::move(*result) : std::nullopt;
}

// ------------------------------------------------------------ parsing

TEST(UnicodeCmap, EntriesAndTheirDestinations) {
  // One bfchar or bfrange body, a source code to look up, and the expected destination as
  // big-endian UTF-16 bytes; nullopt means the code has no destination.
  struct Case {
    const char* body;
    std::string code;
    std::optional<std::string> destination;
  };
  // Traced: in <10> <20> <0041>, code 0x12 is 2 past the low end, so 0x0041 becomes 0x0043; in
  // <00> <02> <00410042FFFF>, code 01 adds one to the 32-bit tail 0x0042FFFF, giving 0x00430000
  // after the unchanged 0041; in the array form code 02 takes the second string, and a one-string
  // array leaves it without one.
  const Case cases[] = {
      // Delimiters separate tokens: no white space is needed.
      {"1 beginbfchar<03><0020>endbfchar", "\x03", "\x00\x20"s},
      {"1 beginbfrange <10> <20> <0041> endbfrange", "\x12", "\x00\x43"s},
      // The last two units count as one number; the first stays.
      {"1 beginbfrange <00> <02> <00410042FFFF>", "\x01"s, "\x00\x41\x00\x43\x00\x00"s},
      // An array gives each code its own string (ISO 32000-1 9.10.3).
      {"1 beginbfrange <01> <03> [<0061> <00660066> <0063>]", "\x02", "\x00\x66\x00\x66"s},
      {"1 beginbfrange <01> <03> [<0061>]", "\x02", std::nullopt},
      // The last entry for a source wins, and only what is kept must be
      // UTF-16.
      {"2 beginbfchar <01> <D800> <01> <0042>", "\x01", "\x00\x42"s},
      // Two-byte codes, and codes that are not of the program's length.
      {"1 beginbfchar <0102> <0043>", "\x01\x02", "\x00\x43"s},
      {"1 beginbfchar <0102> <0043>", "\x02", std::nullopt},
      // A five-byte source with a zero first byte is not a four-byte one.
      {"2 beginbfchar <0000000041> <0044> <00000041> <0045>", "\x00\x00\x00\x41"s, "\x00\x45"s},
  };
  for (const Case& c : cases) {
    auto cmap = parsed(c.body);
    ASSERT_TRUE(cmap) << c.body;
    EXPECT_EQ(cmap->destination(c.code), c.destination) << c.body;
  }
}

TEST(UnicodeCmap, MalformedPrograms) {
  const char* cases[] = {
      "",                                                 // nothing mapped
      "1 begincidchar <01> 5 endcidchar",                 // no bf entries
      "0 beginbfchar endbfchar",                          // an empty block maps nothing
      "2 beginbfchar <01> <0041> endbfchar",              // the count runs past the entries
      "1 beginbfchar <01> (A)",                           // not a hex string
      "1 beginbfchar <012> <0041>",                       // an odd number of digits
      "1 beginbfchar <01> <0041 0042>",                   // a hex token holds only digits
      "1 beginbfchar <01> <41>",                          // a destination of one byte
      "1 beginbfchar <01> <D800>",                        // a high surrogate alone
      "1 beginbfchar <01> <DC00>",                        // a low surrogate alone
      "1 beginbfchar <01> <0041D800>",                    // a high surrogate at the end
      "1 beginbfrange <02> <01> <0041>",                  // low above high
      "1 beginbfrange <01> <0002> <0041>",                // lengths differ
      "1 beginbfrange <0000> <FFFF> <0041>\n1 beginbfrange <00000000> <00010000> <0041>",  // 65,537 codes
      "1 beginbfrange <01FFFFFFFF> <0200000000> <0041>",  // the low four bytes wrap
      "1 beginbfrange <01> <03> [<0041> (B)]",            // an array of other things
      "1 beginbfrange <01> <03> [<0041> <0042>",          // an array never closed
      "1 beginbfrange <00> <01> <D7FF>",                  // a range running into a surrogate
  };
  // Each body must parse without error yet give no map, which parsed returns as an empty optional.
  for (const char* body : cases) EXPECT_FALSE(parsed(body)) << body;
}

TEST(UnicodeCmap, ReservedAndPrivateUseValues) {
  struct Case {
    const char* body;
    bool reserved;
    bool pua;
  };
  // The two four-byte values are surrogate pairs; only the pair that decodes into a private-use
  // plane sets the flag.
  const Case cases[] = {
      {"1 beginbfchar <01> <0041>", false, false},
      {"1 beginbfchar <01> <FEFF0041>", true, false},
      {"1 beginbfchar <01> <0000>", true, false},
      {"1 beginbfrange <01> <02> <FFFD>", true, false},  // the second code maps to U+FFFE
      {"1 beginbfchar <01> <E000>", false, true},
      {"1 beginbfchar <01> <DB80DC00>", false, true},    // U+F0000
      {"1 beginbfchar <01> <D83DDE00>", false, false},   // U+1F600
      {"1 beginbfrange <01> <02> <F8FE>", false, true},  // U+F8FE, U+F8FF
  };
  for (const Case& c : cases) {
    auto cmap = parsed(c.body);
    ASSERT_TRUE(cmap) << c.body;
    EXPECT_EQ(cmap->has_reserved_values(), c.reserved) << c.body;
    EXPECT_EQ(cmap->has_private_use_values(), c.pua) << c.body;
    const std::vector<std::string> codes = {"\x01"};
    // Reserved and private-use values still count as usable mappings; only the flags change.
    EXPECT_TRUE(cmap->maps_usable(codes));
  }
  auto cmap = parsed("2 beginbfchar <01> <E000> <02> <0041>");
  ASSERT_TRUE(cmap);
  // maps_pua looks only at the codes passed: 02 maps to U+0041, so the flag appears only once 01,
  // mapped to U+E000, is in the list.
  EXPECT_FALSE(cmap->maps_pua(std::vector<std::string>{"\x02"}));
  EXPECT_TRUE(cmap->maps_pua(std::vector<std::string>{"\x02", "\x01"}));
  // One unmapped code (03) makes the whole list unusable, even though 02 is mapped.
  EXPECT_FALSE(cmap->maps_usable(std::vector<std::string>{"\x02", "\x03"}));
}

TEST(UnicodeCmap, MappingLimitCountsEveryStore) {
  // A full range of single units runs through the surrogates: stored
  // within the limit, then found malformed.
  auto full = UnicodeCmap::parse(cmap_program("1 beginbfrange <0000> <FFFF> <0041>"), 65536);
  // The limit equals the range size, so no error comes back, but the inner optional holds no map.
  ASSERT_TRUE(full);
  EXPECT_FALSE(*full);
  auto below_surrogates = parsed("1 beginbfrange <0000> <D7FF> <0000>");
  ASSERT_TRUE(below_surrogates);
  // 0x0000 through 0xD7FF is 55,296 codes, each stored; a destination of U+0000 does not stop
  // parsing.
  EXPECT_EQ(below_surrogates->size(), 0xD800u);
  // With a limit of 100, the 65,536 stores of one range give an error instead of an empty map.
  auto limited = UnicodeCmap::parse(cmap_program("1 beginbfrange <0000> <FFFF> <0041>"), 100);
  ASSERT_FALSE(limited);
  EXPECT_EQ(limited.error().kind(), PdfErrorKind::UnicodeCmapMappingLimit);
  // The same full range again and again: 16 of them pass 10^6 stores,
  // although they only ever name 65,536 sources.
  std::string repeated = "1000 beginbfrange\n";
  // Fifteen ranges store 983,040 entries, within the limit; the sixteenth brings the count to
  // 1,048,576, and the error reports that whole-range total rather than the first store past 10^6.
  for (int i = 0; i < 1000; ++i) repeated += "<0000> <FFFF> <0041>\n";
  auto many = UnicodeCmap::parse(cmap_program(repeated), 1000000);
  ASSERT_FALSE(many);
  EXPECT_EQ(many.error().to_string(), PdfError::unicode_cmap_mapping_limit(16 * 65536, 1000000).to_string());
  // One store past the limit, counted entry by entry.
  auto chars = UnicodeCmap::parse(cmap_program("3 beginbfchar <01> <0041> <01> <0041> <01> <0041>"), 2);
  ASSERT_FALSE(chars);
  EXPECT_EQ(chars.error().to_string(), PdfError::unicode_cmap_mapping_limit(3, 2).to_string());
}

TEST(UnicodeCmap, LongDestinationsAlongFullRanges) {
  // 32,768 codes over a destination of 10^5 bytes: each code's value is
  // read from the range, not written out.
  std::string destination = "<";
  for (int i = 0; i < 50000; ++i) destination += "0041";
  destination += ">";
  auto cmap = parsed("1 beginbfrange <0000> <7FFF> " + destination);
  ASSERT_TRUE(cmap);
  // size counts the 32,768 codes, not the roughly 3.2 GB that writing every 100,000-byte
  // destination out would take.
  EXPECT_EQ(cmap->size(), 0x8000u);
  auto last = cmap->destination("\x7F\xFF"s);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->size(), 100000u);
  // Code 0x7FFF adds 32,767 to the last two units: 0x00410041 + 0x7FFF = 0x00418040, so the tail
  // is 00 41 followed by 00 41 80 40.
  EXPECT_EQ(last->substr(last->size() - 6), "\x00\x41\x00\x41\x80\x40"s);
}

// ------------------------------------------------------------ names

TEST(GlyphNameSets, SymbolKnownAndCharSetNames) {
  using namespace font_embedding;
  EXPECT_TRUE(is_symbol_glyph_name("alpha"));
  EXPECT_TRUE(is_symbol_glyph_name("weierstrass"));
  EXPECT_FALSE(is_symbol_glyph_name("braceleft"));  // in the Symbol set, but no symbol
  // Lookups are exact: a trailing space makes an otherwise known name fail.
  EXPECT_FALSE(is_symbol_glyph_name("Alpha "));
  EXPECT_TRUE(is_adobe_glyph_name("A"));
  EXPECT_TRUE(is_adobe_glyph_name(".notdef"));
  EXPECT_TRUE(is_adobe_glyph_name("Euro"));            // WinAnsi
  EXPECT_TRUE(is_adobe_glyph_name("Asmall"));         // MacExpert
  EXPECT_TRUE(is_adobe_glyph_name("summation"));      // a symbol name
  // Names of the uniXXXX form are not accepted as Adobe glyph names.
  EXPECT_FALSE(is_adobe_glyph_name("uni0041"));
  EXPECT_TRUE(is_standard_encoding_glyph_name("fi"));
  EXPECT_FALSE(is_standard_encoding_glyph_name("Euro"));

  auto names = [](std::string text) {
    return type1_charset_names(text);
  };
  // Each name starts at a slash and ends at white space or the next slash; the repeated A appears
  // once because the result is a set.
  EXPECT_EQ(names("/A/B /C\n/A"), (std::set<std::string>{"A", "B", "C"}));
  // Text before the first slash, empty names and the bare word c give nothing, while b is still
  // read after the slash and space.
  EXPECT_EQ(names("x//a/ b c/"), (std::set<std::string>{"a", "b"}));
  EXPECT_TRUE(names("A B").empty());
  // A name holding the byte 0xFF empties the whole result, not just that name.
  EXPECT_TRUE(names("/a/\xFF").empty());
}

// ------------------------------------------------------------ the scan

// A one-page document (page 3) whose font 4 is shown; further objects are
// numbered from 5 in the order given.
struct ScanFixture {
  // minimal_document fills objects 1 to 3, so the first add in each test becomes object 4, the
  // font the uses usually name.
  test::PdfBuilder builder = test::minimal_document();
  std::string catalog_extra;
  // One use of a font on page 3: its rendering mode, the shown bytes and optional runs; when runs
  // is empty, run() builds one run from shown.
  struct Use {
    int font;
    std::int64_t mode = 0;
    std::string shown = "A";
    std::vector<content_support::FontTextRun> runs;
  };
  std::vector<Use> uses;
  SafetyLimits limits;
  // Filled by run() from the cache of parsed ToUnicode programs; stays 0 when no cache was
  // created.
  std::uint64_t parses = 0;

  int add(std::string body) { return builder.add(std::move(body)); }
  int add_stream(std::string data) { return builder.add_stream("", std::move(data)); }

  Result<FontEmbeddingSummary> run() {
    // The catalog is rewritten only when catalog_extra is set, which lets a test attach a
    // structure tree root; otherwise the builder's catalog stays.
    if (!catalog_extra.empty()) builder.set(1, "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>");
    std::vector<std::uint8_t> bytes = builder.bytes();
    auto preparation = prepare_for_validation_with_font_summary(bytes, limits);
    EXPECT_TRUE(preparation.has_value());
    RunState state(limits);
    InspectionContext context{*preparation, limits, ValidationProfile::PdfA1a, state};
    ContentExecutionSummary content;
    for (const Use& use : uses) {
      const PdfObjectId id{static_cast<std::uint32_t>(use.font), 0};
      content_support::FontUse font;
      font.key = ResourceKey::indirect(id);
      font.object = *preparation->document.object(id);
      font.description = "font object " + std::to_string(use.font) + " 0";
      font.rendering_mode = use.mode;
      // Rendering mode 3 is invisible text, so no shown bytes are passed; the runs below still
      // carry use.shown, and the invisible reserved-value case expects the PDF/UA-1 list to see
      // them.
      font.shown_bytes = use.mode == 3 ? "" : use.shown;
      font.text_runs = use.runs;
      // The default run has no ActualText, no page and no MCID.
      if (font.text_runs.empty()) font.text_runs.push_back({use.shown, false, std::nullopt, std::nullopt});
      content.fonts.push_back(std::move(font));
    }
    // Any error from the inspection, such as a limit or depth error, is returned to the test as it
    // stands.
    auto summary = font_embedding::inspect(context, content, InspectionNeed::Required);
    if (auto* cache = state.indexes.find<font_embedding::UnicodeCmapCache>()) parses = cache->parses;
    return summary;
  }
};

// Maps only code 0x41 to U+0041, so any other shown code is missing from it.
const std::string mapped_a = cmap_program("1 beginbfchar <41> <0041>");

TEST(UnicodeMappings, RenderedFontsNeedUsableMappings) {
  struct Case {
    const char* name;
    std::string font;
    std::vector<std::string> objects;  // 5, 6, ...; "stream:" marks stream data
    std::int64_t mode;
    std::string shown;
    std::vector<std::string> mappings;  // phrases after "font object 4 0 "
    // type3 counts Type 3 exemptions; values and values_pdfua1 count findings in
    // invalid_unicode_values and its PDF/UA-1 counterpart.
    std::size_t type3 = 0;
    std::size_t values = 0;
    std::size_t values_pdfua1 = 0;
  };
  // Shared entries of the simple fonts; each case appends its Subtype, Encoding and other keys
  // before closing the dictionary.
  const std::string simple = "/Type /Font /FirstChar 0 /LastChar 0 /Widths [0] /BaseFont /F ";
  const std::string no_cmap = "does not define a ToUnicode CMap for rendered text";
  const std::string reserved_a = "stream:" + cmap_program("1 beginbfchar <41> <FEFF0041>");
  // Identity-H reads two-byte codes, so these cases show "\0A" to give code 0x0041; the descendant
  // font is always the first extra object, 5.
  const std::string type0 = "<< /Type /Font /Subtype /Type0 /BaseFont /F /Encoding /Identity-H /DescendantFonts [5 0 R] ";
  // Traced: Differences [65 /alpha /A] gives code 65 the glyph alpha and code 66 the glyph A, so
  // showing "A" uses symbols only and needs no CMap while "AB" adds a letter and does; a font
  // program whose own /Encoding puts alpha at 65 counts the same way.
  const Case cases[] = {
      {"TrueType in WinAnsiEncoding", "<< " + simple + "/Subtype /TrueType /Encoding /WinAnsiEncoding >>", {}, 0, "A",
       {}},
      {"TrueType with Differences", "<< " + simple + "/Subtype /TrueType /Encoding << /BaseEncoding /WinAnsiEncoding "
       "/Differences [65 /A] >> >>", {}, 0, "A", {no_cmap}},
      {"invisible text needs nothing", "<< " + simple + "/Subtype /TrueType >>", {}, 3, "A", {}},
      {"Type 1 CharSet of standard names", "<< " + simple + "/Subtype /Type1 /FontDescriptor 5 0 R >>",
       {"<< /CharSet (/A/B/fi) >>"}, 0, "A", {}},
      {"Type 1 CharSet of a standard and a symbol name", "<< " + simple + "/Subtype /Type1 /FontDescriptor 5 0 R >>",
       {"<< /CharSet (/A/alpha) >>"}, 0, "A", {no_cmap}},
      {"Type 1 showing only symbols", "<< " + simple + "/Subtype /Type1 /FontDescriptor 5 0 R /Encoding "
       "<< /Differences [65 /alpha /A] >> >>", {"<< /CharSet (/A/alpha) >>"}, 0, "A", {}},
      {"Type 1 program encoding symbols", "<< " + simple + "/Subtype /Type1 /FontDescriptor 5 0 R >>",
       {"<< /CharSet (/A/alpha) /FontFile 6 0 R >>",
        "stream:%!PS-AdobeFont-1.0: T\n/Encoding 256 array\ndup 65 /alpha put\nreadonly def\ncurrentfile eexec\n0000"},
       0, "A", {}},
      {"Type 1 showing a symbol and a letter", "<< " + simple + "/Subtype /Type1 /FontDescriptor 5 0 R /Encoding "
       "<< /Differences [65 /alpha /A] >> >>", {"<< /CharSet (/A/alpha) >>"}, 0, "AB", {no_cmap}},
      {"Type 0 over Adobe-Japan1", type0 + ">>",
       {"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /F /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
        "/Supplement 0 >> >>"}, 0, "\0A"s, {}},
      {"Type 0 over Adobe-Identity", type0 + ">>",
       {"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /F /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
        "/Supplement 0 >> >>"}, 0, "\0A"s, {no_cmap}},
      {"Type 0 codes of two bytes", type0 + "/ToUnicode 6 0 R >>",
       {"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /F >>",
        "stream:" + cmap_program("1 beginbfchar <0041> <0041>")}, 0, "\0A"s, {}},
      {"Type 0 code without a mapping", type0 + "/ToUnicode 6 0 R >>",
       {"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /F >>",
        "stream:" + cmap_program("1 beginbfchar <0041> <0041>")}, 0, "\0A\0B"s,
       {"has rendered character codes missing from or invalid in its ToUnicode CMap"}},
      {"Type 3 with Differences", "<< /Type /Font /Subtype /Type3 /Encoding << /Differences [65 /a] >> >>", {}, 0, "A",
       {no_cmap}, 1},
      {"unresolved ToUnicode", "<< " + simple + "/Subtype /TrueType /ToUnicode 99 0 R >>", {}, 0, "A",
       {"has an unresolved ToUnicode entry"}},
      {"ToUnicode dictionary", "<< " + simple + "/Subtype /TrueType /ToUnicode << >> >>", {}, 0, "A",
       {"has a ToUnicode entry that is not a CMap stream"}},
      {"malformed ToUnicode", "<< " + simple + "/Subtype /TrueType /ToUnicode 5 0 R >>",
       {"stream:" + cmap_program("1 beginbfrange <41> <42> [<0041> (B)]")}, 0, "A",
       {"has a malformed ToUnicode CMap"}},
      {"array destinations", "<< " + simple + "/Subtype /TrueType /ToUnicode 5 0 R >>",
       {"stream:" + cmap_program("1 beginbfrange <41> <42> [<0041> <0042>]")}, 0, "AB", {}},
      {"missing code", "<< " + simple + "/Subtype /TrueType /ToUnicode 5 0 R >>", {"stream:" + mapped_a}, 0, "AB",
       {"has rendered character codes missing from or invalid in its ToUnicode CMap"}},
      {"reserved value", "<< " + simple + "/Subtype /TrueType /ToUnicode 5 0 R >>", {reserved_a}, 0, "A", {}, 0, 1, 1},
      {"reserved value, invisible", "<< " + simple + "/Subtype /TrueType /ToUnicode 5 0 R >>", {reserved_a}, 3, "A",
       {}, 0, 0, 1},
      {"reserved value of an exempt font", "<< " + simple + "/Subtype /TrueType /Encoding /WinAnsiEncoding "
       "/ToUnicode 5 0 R >>", {reserved_a}, 0, "A", {}, 0, 0, 0},
  };
  // The last three cases share one CMap mapping 0x41 to FEFF0041: visible text gives a finding in
  // each list, invisible text only in the PDF/UA-1 list, and a WinAnsi font none.
  for (const Case& c : cases) {
    ScanFixture fixture;
    fixture.add(c.font);
    for (const std::string& object : c.objects) {
      if (object.starts_with("stream:")) {
        // Drops the seven-character "stream:" prefix; extra objects are numbered in the order
        // added, from 5.
        fixture.add_stream(object.substr(7));
      } else {
        fixture.add(object);
      }
    }
    std::string shown = c.shown;
    fixture.uses.push_back({4, c.mode, shown, {}});
    auto summary = fixture.run();
    ASSERT_TRUE(summary) << c.name << ": " << summary.error().to_string();
    std::vector<std::string> expected;
    for (const std::string& phrase : c.mappings) expected.push_back("font object 4 0 " + phrase);
    std::vector<std::string> found;
    for (const RuleFailure& finding : summary->invalid_unicode_mappings) found.push_back(finding.description);
    EXPECT_EQ(found, expected) << c.name;
    EXPECT_EQ(summary->unicode_mapping_type3_exemptions.size(), c.type3) << c.name;
    EXPECT_EQ(summary->invalid_unicode_values.size(), c.values) << c.name;
    EXPECT_EQ(summary->invalid_unicode_values_pdfua1.size(), c.values_pdfua1) << c.name;
  }
}

TEST(UnicodeMappings, MalformedCmapIsParsedOncePerRun) {
  ScanFixture fixture;
  // Both fonts name stream 6, whose count of 2 runs past its single entry, so its program is
  // malformed.
  const std::string font = "<< /Type /Font /Subtype /TrueType /BaseFont /F /ToUnicode 6 0 R >>";
  fixture.add(font);
  fixture.add(font);
  fixture.add_stream(cmap_program("2 beginbfchar <41> <0041>"));
  fixture.uses = {{4, 0, "A", {}}, {5, 0, "A", {}}};
  auto summary = fixture.run();
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->invalid_unicode_mappings.size(), 2u);
  // Each font gets its own finding, yet the program was parsed once: the cached outcome, failure
  // included, serves the second font.
  EXPECT_EQ(fixture.parses, 1u);
}

TEST(UnicodeMappings, MappingLimitEndsTheScan) {
  ScanFixture fixture;
  fixture.add("<< /Type /Font /Subtype /TrueType /BaseFont /F /ToUnicode 5 0 R >>");
  fixture.add_stream(cmap_program("1 beginbfrange <0000> <FFFF> <0041>"));
  fixture.uses = {{4, 0, "A", {}}};
  // A limit below the range's 65,536 stores turns the whole inspection into an error, not a
  // finding.
  fixture.limits.max_unicode_cmap_mappings = 100;
  auto summary = fixture.run();
  ASSERT_FALSE(summary);
  EXPECT_EQ(summary.error().kind(), PdfErrorKind::UnicodeCmapMappingLimit);
}

TEST(UnicodeMappings, PrivateUseTextNeedsActualText) {
  const PdfObjectId page{3, 0};
  using Run = content_support::FontTextRun;
  struct Case {
    const char* name;
    std::string tree;  // the root's /K; "" for no structure tree
    Run run;
    bool finding;
  };
  // A run is covered when its own marked content has ActualText, or when an element with
  // ActualText, or one below it, holds the run's MCID on page 3, with the page taken from the
  // element, an ancestor or a marked-content reference; a different MCID or a run without one is
  // not covered.
  const Case cases[] = {
      {"no structure", "", Run{"A", false, page, 0}, true},
      {"marked content with ActualText", "", Run{"A", true, page, 0}, false},
      {"no private use", "", Run{"B", false, page, 0}, false},
      {"element without /Type", "<< /S /Span /Pg 3 0 R /ActualText (x) /K 0 >>", Run{"A", false, page, 0}, false},
      {"other MCID", "<< /S /Span /Pg 3 0 R /ActualText (x) /K [1] >>", Run{"A", false, page, 0}, true},
      {"element without ActualText", "<< /S /Span /Pg 3 0 R /K 0 >>", Run{"A", false, page, 0}, true},
      {"marked-content reference", "<< /S /Span /ActualText (x) /K [<< /Type /MCR /Pg 3 0 R /MCID 0 >>] >>",
       Run{"A", false, page, 0}, false},
      {"ActualText of an ancestor", "<< /S /P /Pg 3 0 R /ActualText (x) /K [[<< /S /Span /K [0] >>]] >>",
       Run{"A", false, page, 0}, false},
      {"run without MCID", "<< /S /Span /Pg 3 0 R /ActualText (x) /K 0 >>", Run{"A", false, page, std::nullopt}, true},
  };
  for (const Case& c : cases) {
    ScanFixture fixture;
    fixture.add("<< /Type /Font /Subtype /TrueType /BaseFont /F /ToUnicode 5 0 R >>");
    // Code 41 maps to U+E000 and 42 to U+0042, so only runs showing "A" carry private-use text.
    fixture.add_stream(cmap_program("2 beginbfchar <41> <E000> <42> <0042>"));
    if (!c.tree.empty()) {
      // The root is added after the font and the CMap, so it becomes object 6, and catalog_extra
      // makes run() point the catalog at it.
      fixture.catalog_extra = "/StructTreeRoot " + std::to_string(fixture.add("<< /Type /StructTreeRoot /K " + c.tree + " >>")) + " 0 R";
    }
    // The case's run is passed explicitly, so run() does not build its default one.
    fixture.uses.push_back({4, 0, c.run.shown_bytes, {c.run}});
    auto summary = fixture.run();
    ASSERT_TRUE(summary) << c.name;
    EXPECT_EQ(summary->unicode_pua_without_actual_text.size(), c.finding ? 1u : 0u) << c.name;
  }

  // A /K nested deeper than the reference depth ends the walk.
  ScanFixture deep;
  // Forty levels of direct arrays against a limit of 16: arrays count toward the depth, not only
  // indirect references, and the result is an error rather than a finding.
  deep.limits.max_reference_depth = 16;
  deep.add("<< /Type /Font /Subtype /TrueType /BaseFont /F /ToUnicode 5 0 R >>");
  deep.add_stream(cmap_program("1 beginbfchar <41> <E000>"));
  deep.catalog_extra = "/StructTreeRoot " +
                       std::to_string(deep.add("<< /K << /S /P /ActualText (x) /Pg 3 0 R /K " + std::string(40, '[') +
                                               "0" + std::string(40, ']') + " >> >>")) + " 0 R";
  deep.uses.push_back({4, 0, "A", {Run{"A", false, page, 0}}});
  auto summary = deep.run();
  ASSERT_FALSE(summary);
  EXPECT_EQ(summary.error().kind(), PdfErrorKind::ReferenceDepth);
}

// ------------------------------------------------------------ UTF-8 names

TEST(UnicodeNames, FontAndColourantNamesInPageResources) {
  test::PdfBuilder builder = test::minimal_document();
  // Page 3 holds its resources directly; the font and the colour space
  // are objects of their own, one of them reached twice.
  builder.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] /Resources << /Font << /F1 4 0 R /F2 4 0 R "
                 "/F3 << /Type /Font /BaseFont /Caf#C3#A9 >> >> /ColorSpace << /S 5 0 R /N [/DeviceN [/A /B#FF] "
                 "/DeviceGray 6 0 R] >> /XObject << /X 6 0 R >> >> >>");
  // Object 4, reached through both F1 and F2, is expected once; F3's name bytes C3 A9 are valid
  // UTF-8 and give no finding.
  builder.add("<< /Type /Font /Subtype /Type1 /BaseFont /Bad#E9Name >>");
  // Object 5, the Separation space /S, with the colourant name #C0; its tint transform reference
  // is object 6.
  builder.add("[/Separation /#C0 /DeviceGray 6 0 R]");
  // Object 6 serves as the XObject /X and holds a font inline, so that font's finding names 6, not
  // page 3.
  builder.add("<< /Resources << /Font << /F << /Type /Font /BaseFont /#FF >> >> >> >>");
  std::vector<std::uint8_t> bytes = builder.bytes();
  SafetyLimits limits;
  auto preparation = prepare_for_validation_with_font_summary(bytes, limits);
  ASSERT_TRUE(preparation);
  RunState state(limits);
  InspectionContext context{*preparation, limits, ValidationProfile::PdfA2b, state};
  auto summary = unicode_names::inspect(context, InspectionNeed::Required);
  ASSERT_TRUE(summary);
  // Each finding names the indirect object holding the bad name: the inline DeviceN array is
  // reported against page 3.
  const std::vector<RuleFailure> expected = {
      {"a DeviceN colourant name is not valid UTF-8", PdfObjectId{3, 0}},
      {"a font /BaseFont name is not valid UTF-8", PdfObjectId{4, 0}},
      {"a Separation colourant name is not valid UTF-8", PdfObjectId{5, 0}},
      {"a font /BaseFont name is not valid UTF-8", PdfObjectId{6, 0}},
  };
  // The comparison checks order as well as content.
  EXPECT_EQ(summary->failures, expected);
  // Resources written in the page-tree node belong to that node.
  test::PdfBuilder inherited = test::minimal_document();
  // The font is written only in the Pages node; page 3 inherits it, yet the single finding names
  // object 2.
  inherited.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F << /Type /Font /BaseFont /#FF >> "
                   ">> >> >>");
  std::vector<std::uint8_t> inherited_bytes = inherited.bytes();
  auto inherited_preparation = prepare_for_validation_with_font_summary(inherited_bytes, limits);
  ASSERT_TRUE(inherited_preparation);
  RunState inherited_state(limits);
  InspectionContext inherited_context{*inherited_preparation, limits, ValidationProfile::PdfA2b, inherited_state};
  auto from_node = unicode_names::inspect(inherited_context, InspectionNeed::Required);
  ASSERT_TRUE(from_node);
  EXPECT_EQ(from_node->failures,
            (std::vector<RuleFailure>{{"a font /BaseFont name is not valid UTF-8", PdfObjectId{2, 0}}}));

  // NotApplicable returns success with no failures, although the same context gave four findings
  // above.
  auto skipped = unicode_names::inspect(context, InspectionNeed::NotApplicable);
  ASSERT_TRUE(skipped);
  EXPECT_TRUE(skipped->failures.empty());

  // Resources nested deeper than the reference depth end the check.
  test::PdfBuilder deep = test::minimal_document();
  // Forty nested empty arrays under /P exceed a reference depth of 16.
  deep.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] /Resources << /P " + std::string(40, '[') +
                  std::string(40, ']') + " >> >>");
  bytes = deep.bytes();
  // The limit is changed before preparing, so the preparation and the new run state both use 16.
  limits.max_reference_depth = 16;
  preparation = prepare_for_validation_with_font_summary(bytes, limits);
  ASSERT_TRUE(preparation);
  RunState deep_state(limits);
  InspectionContext deep_context{*preparation, limits, ValidationProfile::PdfA2b, deep_state};
  auto failed = unicode_names::inspect(deep_context, InspectionNeed::Required);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), PdfErrorKind::ReferenceDepth);
}

}  // namespace
}  // namespace vellox
