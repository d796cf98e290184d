/*
 * Tests the low-level font program parsers for sfnt (TrueType/OpenType), CFF and Type 1 data on
 * small fonts built byte by byte with the support builders. Each parser is checked in two ways:
 * for the facts it extracts (cmap lookups, glyph counts, advances, charstring widths, glyph names
 * and encodings), and for answering with nothing rather than reading past the data when the input
 * is cut short or claims more than it holds. Most tests parse once and then call query methods on
 * the parsed view. The robustness test feeds randomly damaged copies of the well-formed fonts to
 * every parser.
 */
#include <gtest/gtest.h>

#include <string>

#include "vellox_validation/fonts/programs/cff.hpp"
#include "vellox_validation/fonts/programs/charstring_advances.hpp"
#include "vellox_validation/fonts/programs/sfnt.hpp"
#include "vellox_validation/fonts/programs/type1.hpp"
#include "tests/support/font_program_builders.hpp"

namespace vellox::font_programs {
namespace {

using namespace std::string_literals;
using test::CffParts;
using test::charstring;
using test::cff_font;
using test::cmap_table;
using test::dict_int;
using test::encrypt;
using test::format_4;
using test::index_of;
using test::sfnt;
using test::u16;
using test::u32;

// Views the string's characters as bytes without copying, so the string must outlive the returned
// Bytes.
Bytes bytes(const std::string& text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }

// Format 12: groups (start, end, first glyph).
std::string format_12(const std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>& groups) {
  // Header fields in order: format 12, a reserved zero, the byte length, language 0, then the
  // group count. With one group the length is 16 + 12 = 28 bytes.
  std::string out;
  u16(out, 12);
  u16(out, 0);
  u32(out, static_cast<std::uint32_t>(16 + 12 * groups.size()));
  u32(out, 0);
  u32(out, static_cast<std::uint32_t>(groups.size()));
  // Each group is three big-endian 32-bit values. The glyph for a code point c in [start, end] is
  // glyph + (c - start).
  for (auto [start, end, glyph] : groups) {
    u32(out, start);
    u32(out, end);
    u32(out, glyph);
  }
  return out;
}

TEST(Sfnt, CmapSubtablesAndLookups) {
  // Format 4 adds the segment delta modulo 65536, so 0x41 + 0xFFC3 = 0x10004 gives 4 and 0x5A +
  // 0xFFC3 gives 29.
  const std::string font = sfnt({{"cmap", cmap_table({{1, 0, "\x00\x00\x00\x06\x00\x00"s + std::string(256, '\x07')},
                                                      {3, 1, format_4(0x41, 0x5A, 0xFFC3)},  // A->4 .. Z->29
                                                      {3, 10, format_12({{0x1F600, 0x1F64F, 100}})}})}});
  auto view = RawTrueType::parse(bytes(font));
  ASSERT_TRUE(view);
  auto summary = view->cmap_summary();
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->subtable_count, 3u);
  EXPECT_TRUE(summary->has_microsoft_unicode);
  EXPECT_FALSE(summary->has_microsoft_symbol);
  EXPECT_EQ(view->unicode_glyph_index(0x41), 4);
  // 0x1F601 is one past the group start 0x1F600, so the result is 100 + 1.
  EXPECT_EQ(view->unicode_glyph_index(0x1F601), 101);
  // The Mac Roman (1,0) table maps every byte to glyph 7, but a Unicode
  // code point is never looked up there.
  EXPECT_FALSE(view->unicode_glyph_index(0x30));
  EXPECT_EQ(cmap_glyph_index(*view->subtable(1, 0), 0x30), 7);
}

TEST(Sfnt, OnlyASymbolTableMapsNothingThroughUnicode) {
  // A Microsoft symbol (3,0) subtable with delta 0 maps each code in 0xF020..0xF0FF to itself.
  const std::string font = sfnt({{"cmap", cmap_table({{3, 0, format_4(0xF020, 0xF0FF, 0)}})}});
  auto view = RawTrueType::parse(bytes(font));
  ASSERT_TRUE(view);
  // unicode_glyph_index does not consult the (3,0) subtable, so neither plain 0x41 nor its
  // 0xF000-offset form is found through it.
  EXPECT_FALSE(view->unicode_glyph_index(0x41));
  EXPECT_FALSE(view->unicode_glyph_index(0xF041));
  // Read directly, the symbol subtable does map 0xF041 to glyph 0xF041 through the zero delta.
  EXPECT_EQ(cmap_glyph_index(*view->subtable(3, 0), 0xF041), 0xF041);
}

TEST(Sfnt, GlyphCountAndAdvances) {
  std::string maxp = "\x00\x01\x00\x00"s;
  // numGlyphs in maxp follows its four version bytes.
  u16(maxp, 3);
  std::string hhea(36, '\0');
  // numberOfHMetrics is the big-endian u16 at hhea offset 34, so only its low byte at index 35
  // needs setting.
  hhea[35] = 2;  // two long metrics
  std::string hmtx;
  // The hmtx data holds two (advance, left side bearing) pairs and then a single bearing for glyph
  // 2. Glyph 2 has no advance of its own and takes the last listed one, 600.
  for (unsigned value : {500u, 0u, 600u, 0u, 0u}) u16(hmtx, value);  // the third glyph repeats the last advance
  std::string head(54, '\0');
  // unitsPerEm is the big-endian u16 at head offset 18: 0x03E8 is 1000.
  head[18] = 0x03;
  head[19] = static_cast<char>(0xE8);  // 1000 units per em
  const std::string font = sfnt({{"head", head}, {"hhea", hhea}, {"hmtx", hmtx}, {"maxp", maxp}});
  auto view = RawTrueType::parse(bytes(font));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->glyph_count(), 3u);
  EXPECT_EQ(view->units_per_em(), 1000);
  EXPECT_EQ(view->glyph_hor_advance(0), 500);
  EXPECT_EQ(view->glyph_hor_advance(2), 600);
  // Glyph 3 is past maxp's count of 3, so no advance is given even though hmtx could be read
  // further.
  EXPECT_FALSE(view->glyph_hor_advance(3));
  // No cmap table is present in this font.
  EXPECT_FALSE(view->cmap());
}

TEST(Sfnt, TruncatedAndLyingDataGiveNoFacts) {
  const std::string good = sfnt({{"cmap", cmap_table({{3, 1, format_4(0x41, 0x5A, 0)}})}});
  // Tries every prefix of a valid font. Some prefixes fail to parse; the ones that parse must
  // still answer lookups within bounds.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    auto view = RawTrueType::parse(bytes(good.substr(0, cut)));
    if (view) (void)view->unicode_glyph_index(0x41);  // never reads past the data
  }
  // A cmap claiming 1,000 records in 20 bytes is unusable.
  std::string lying;
  // cmap version 0 and a count of 1000 encoding records. Those records would need 8000 bytes, but
  // only 16 more follow.
  u16(lying, 0);
  u16(lying, 1000);
  lying += std::string(16, '\0');
  const std::string lying_font = sfnt({{"cmap", lying}});
  auto view = RawTrueType::parse(bytes(lying_font));
  ASSERT_TRUE(view);
  // The table itself is present, so parse succeeds; only the summary that reads the records fails.
  EXPECT_FALSE(view->cmap_summary());
  // Six bytes cannot hold the 12-byte sfnt offset table.
  EXPECT_FALSE(is_sfnt_font(bytes("\x00\x01\x00\x00\x00\x09"s)));
  // A WOFF-wrapped font is not accepted as a raw sfnt.
  EXPECT_FALSE(is_sfnt_font(bytes("wOFF" + std::string(20, '\0'))));
}

// ---------------------------------------------------------------- CFF

// defaultWidthX 300, nominalWidthX 500.
const std::string widths_private = "\xf7\xc0\x14\xf8\x88\x15"s;

// width is the expected glyph width, or nullopt when the charstring cannot be read.
TEST(Cff, CharstringWidths) {
  struct Case {
    const char* name;
    std::string charstring;
    std::optional<double> width;
  };
  // 100 hmoveto: no width operand; 50 100 hmoveto: width 50.
  const Case cases[] = {
      {"hmoveto without width", "\xef\x16"s, 300},
      {"hmoveto with width", "\xbd\xef\x16"s, 550},
      {"endchar alone", "\x0e"s, 300},
      {"width then endchar", "\x8b\x0e"s, 500},
      {"odd hstem", "\xbd\x8b\x8c\x01\x0e"s, 550},
      {"cut inside an operand", "\x1c\x01"s, std::nullopt},
  };
  // Glyph 0 is a plain endchar and glyph 1 is the case under test, which is why the width is asked
  // for gid 1.
  for (const Case& c : cases) {
    // An operand before the first stack-clearing operator is a width added to nominalWidthX 500.
    // Without one, defaultWidthX 300 applies. An odd hstem operand count leaves one extra operand,
    // read as width 50, which gives 550. An expected 500 means a zero width operand.
    const std::string font = cff_font({"\x0e"s, c.charstring}, widths_private, "");
    ASSERT_TRUE(is_cff_font(bytes(font))) << c.name;
    EXPECT_EQ(cff_cid_glyph_width(bytes(font), 1), c.width) << c.name;
  }
  // The font has one glyph, so gid 5 is out of range and no width is produced.
  EXPECT_FALSE(cff_cid_glyph_width(bytes(cff_font({"\x0e"s}, widths_private, "")), 5));
}

TEST(Cff, RealOperandsDoNotDerailTheDict) {
  // BlueScale 0.039625 as a real (12 9) in front of the widths.
  const std::string private_dict = "\x1e\x0a\x03\x96\x25\xff\x0c\x09"s + widths_private;
  // Two-byte operators are keyed as 12 * 100 + second byte, so escape 12 9 (BlueScale) is key
  // 1209. Keys 20 and 21 are defaultWidthX and nominalWidthX.
  CffDict dict = cff_dict(bytes(private_dict));
  ASSERT_TRUE(dict.contains(1209));
  EXPECT_NEAR(dict[1209][0], 0.039625, 1e-9);
  EXPECT_EQ(dict[20][0], 300);
  EXPECT_EQ(dict[21][0], 500);
  const std::string font = cff_font({"\x0e"s, "\xbd\xef\x16"s}, private_dict, "");
  // The width lookup still finds nominalWidthX after skipping the real, giving 500 + 50.
  EXPECT_EQ(cff_cid_glyph_width(bytes(font), 1), 550);
  // Exponents and signs: -2.5E-3.
  EXPECT_NEAR(cff_dict(bytes("\x1e\xe2\xa5\xc3\xff\x00"s))[0][0], -2.5e-3, 1e-12);
}

TEST(Cff, CidKeyedWidthsUseBothMatrices) {
  // Top FontMatrix [1 0 0 1 0 0], font DICT FontMatrix [0.001 0 0 0.001 0 0]
  // (reals), widths in 1000 units: 550 stays 550.
  const std::string identity = "\x8c\x8b\x8b\x8c\x8b\x8b\x0c\x07"s;
  const std::string thousandth = "\x1e\xa0\x01\xff\x8b\x8b\x1e\xa0\x01\xff\x8b\x8b\x0c\x07"s;
  // The widths private dict sits under the font DICT, so both FontMatrix entries are applied to
  // the width before it is scaled back to 1000 units.
  const std::string font = cff_font({"\x0e"s, "\xbd\xef\x16"s}, widths_private, identity, thousandth);
  ASSERT_TRUE(is_cff_font(bytes(font)));
  auto width = cff_cid_glyph_width(bytes(font), 1);
  ASSERT_TRUE(width);
  // Compared with a tolerance because the width passes through real-valued matrix products.
  EXPECT_NEAR(*width, 550, 1e-9);
}

TEST(Cff, BrokenIndexesAreRefused) {
  const std::string good = cff_font({"\x0e"s}, widths_private, "");
  // As with sfnt, every prefix is tried, and the width query runs only on prefixes still
  // recognised as CFF.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    const std::string prefix = good.substr(0, cut);
    if (is_cff_font(bytes(prefix))) (void)cff_cid_glyph_width(bytes(prefix), 0);
  }
  // An INDEX whose count promises more offsets than the data holds, and one
  // whose offsets run backwards.
  EXPECT_FALSE(cff_index(bytes("\xff\xff\x04\x00"s), 0));
  EXPECT_FALSE(cff_index(bytes("\x00\x02\x01\x01\x03\x02xx"s), 0));
  EXPECT_FALSE(is_cff_font(bytes("\x02\x00\x04\x04"s)));
}

TEST(Cff, GlyphTablesFromCharsetAndEncoding) {
  // ISOAdobe charset and Standard encoding: glyph 1 is "space", code 32.
  auto standard = ParsedCffProgram::parse(bytes(cff_font({"\x0e"s, "\x0e"s}, widths_private, "")));
  ASSERT_TRUE(standard);
  // In the ISOAdobe charset, glyph 1 has standard string 1.
  EXPECT_EQ(standard->glyph_names[1], "space");
  EXPECT_EQ(standard->glyph_by_byte[32], 1);
  // Code 65 is 'A' in the Standard encoding, but the font has no glyph named A, so the byte maps
  // to nothing.
  EXPECT_FALSE(standard->glyph_by_byte[65]);

  // Custom charset (format 0: A, then the string f_i) and a custom encoding
  // (format 0 with codes 0x41, 0x42, plus a supplement mapping 0x61 to A).
  CffParts parts{{"\x0e"s, "\x0e"s, "\x0e"s}, widths_private, "", "", {"f_i"}, {}, {}};
  // Charset format 0 lists one SID per glyph after .notdef: 34 is the standard string A and 391 is
  // f_i.
  parts.charset = "\x00"s;
  u16(parts.charset, 34);
  u16(parts.charset, 391);
  parts.encoding = "\x80\x02\x41\x42\x01\x61\x00\x22"s;
  auto custom = ParsedCffProgram::parse(bytes(cff_font(parts)));
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->glyph_names[1], "A");
  EXPECT_EQ(custom->glyph_names[2], "f_i");
  EXPECT_EQ(custom->glyph_by_name.at("f_i"), 2);
  EXPECT_EQ(custom->glyph_by_byte[0x41], 1);
  EXPECT_EQ(custom->glyph_by_byte[0x42], 2);
  // The supplement gives a second code, 0x61, for glyph 1 on top of its primary code 0x41.
  EXPECT_EQ(custom->glyph_by_byte[0x61], 1);

  // CID-keyed, charset format 2: glyphs 1 and 2 are CIDs 100 and 101.
  const std::string identity = "\x8c\x8b\x8b\x8c\x8b\x8b\x0c\x07"s;
  CffParts cid{{"\x0e"s, "\x0e"s, "\x0e"s}, widths_private, identity, identity, {}, {}, {}};
  // A format 2 range is (first, nLeft) and covers nLeft + 1 glyphs: CIDs 100 and 101 for glyphs 1
  // and 2.
  cid.charset = "\x02"s;
  u16(cid.charset, 100);
  u16(cid.charset, 1);
  auto keyed = ParsedCffProgram::parse(bytes(cff_font(cid)));
  ASSERT_TRUE(keyed);
  EXPECT_EQ(keyed->glyph_by_cid.at(100), 1);
  EXPECT_EQ(keyed->glyph_by_cid.at(101), 2);
  // CID-keyed fonts are looked up by CID, so no glyph names are recorded.
  EXPECT_TRUE(keyed->glyph_by_name.empty());
}

TEST(Cff, EvaluatedAdvancesAgreeWithTheCharstringWidths) {
  // Glyph 1 carries an explicit width (550) and glyph 2 an operand before endchar (500). Glyph 0
  // falls back to defaultWidthX.
  const std::string font = cff_font({"\x0e"s, "\xbd\xef\x16\x0e"s, "\x8b\x0e"s}, widths_private, "");
  auto reader = CffAdvanceReader::open(bytes(font));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->glyph_count(), 3u);
  for (std::uint32_t gid = 0; gid < 3; ++gid) EXPECT_EQ(reader->advance(gid), cff_cid_glyph_width(bytes(font), gid));
  // gid 3 equals the glyph count and is out of range.
  EXPECT_FALSE(reader->advance(3));
  EXPECT_FALSE(CffAdvanceReader::open(bytes("\x00\x01\x00\x00"s)));
}

// ---------------------------------------------------------------- Type 1

std::string type1_private(const std::string& rd, const std::string& nd) {
  // lenIV 4 means each charstring starts with four bytes that are dropped after decryption.
  std::string text = "dup /Private 8 dict dup begin /lenIV 4 def\n2 index /CharStrings 4 dict dup begin\n";
  // A is defined twice; the later definition, width 70, is the one the parse keeps.
  const std::pair<const char*, int> glyphs[] = {{".notdef", 0}, {"f_i", 50}, {"A", 60}, {"A", 70}};
  for (auto [name, width] : glyphs) {
    const std::string data = charstring(width);
    // Each entry has the form /name length RD <bytes> ND, with the caller's spelling of the RD and
    // ND procedures.
    for (const std::string& piece : {"/"s, std::string(name), " "s, std::to_string(data.size()), " "s, rd, " "s, data,
                                     " "s, nd, "\n"s}) {
      text.append(piece);
    }
  }
  // /B is defined as a procedure rather than with RD, so it appears among the names but has no
  // charstring width.
  text += "/B {} def\nend\nend\nmark currentfile closefile\n";
  return text;
}

// The clear-text part fills all 256 slots with .notdef and then sets 65 and 66. Only the named
// slots appear in encoding.names.
const std::string type1_clear =
    "%!PS-AdobeFont-1.0: Test 001\n/FontName /Test def\n/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} "
    "for\ndup 65 /A put\ndup 66 /B put\nreadonly def\ncurrentfile eexec\n";

TEST(Type1, NamesWidthsAndEncodingInEveryForm) {
  // Covers both conventional spellings of the charstring-reading and -defining procedures.
  for (const auto& [rd, nd] : {std::pair{"RD"s, "ND"s}, std::pair{"-|"s, "|-"s}}) {
    // 55665 is the eexec key. The four leading bytes are the random prefix that decryption
    // discards.
    const std::string cipher = encrypt("abcd" + type1_private(rd, nd), 55665);
    std::string hex;
    for (unsigned char c : cipher) {
      const char* digits = "0123456789abcdef";
      hex += digits[c >> 4];
      hex += digits[c & 15];
      // Breaks the hex text into lines of 64 digits (32 cipher bytes), as text-form fonts usually
      // do.
      if (hex.size() % 64 == 0) hex += "\n";
    }
    // The 512 zeros and cleartomark form the conventional trailer after the encrypted section.
    const std::string plain_form = type1_clear + hex + "\n" + std::string(512, '0') + "\ncleartomark\n";
    // The same program as PFB segments with binary eexec data.
    std::string pfb;
    // A PFB segment is 0x80, a type byte (1 ASCII, 2 binary), then a 32-bit little-endian length.
    // The loop writes the length low byte first.
    auto segment = [&](int type, const std::string& data) {
      pfb += "\x80"s;
      pfb.push_back(static_cast<char>(type));
      const auto size = static_cast<std::uint32_t>(data.size());
      for (int shift = 0; shift < 32; shift += 8) pfb.push_back(static_cast<char>(size >> shift & 0xFF));
      pfb += data;
    };
    segment(1, type1_clear);
    segment(2, cipher);
    segment(1, std::string(512, '0') + "\ncleartomark\n");
    // The 0x80 0x03 marker ends the PFB file.
    pfb += "\x80\x03"s;

    for (const std::string& form : {plain_form, pfb}) {
      ASSERT_TRUE(is_type1_font(bytes(form)));
      Type1Program program = Type1Program::parse(bytes(form));
      EXPECT_EQ(program.char_names, (std::set<std::string>{".notdef", "A", "B", "f_i"})) << rd;
      EXPECT_EQ(program.charstring_widths, (std::map<std::string, double>{{".notdef", 0}, {"A", 70}, {"f_i", 50}}))
          << rd;
      EXPECT_EQ(program.encoding.names, (std::map<std::uint8_t, std::string>{{65, "A"}, {66, "B"}}));
      // The font defines its own encoding array, so no Standard base encoding is reported.
      EXPECT_FALSE(program.encoding.standard_base);
    }
  }
}

// Both header lines of the text form mark a Type 1 program; an embedded
// "%!FontType1-1.0" program was once reported as not embedded.
TEST(Type1, BothHeaderFormsMarkAProgram) {
  EXPECT_TRUE(is_type1_font(bytes("%!PS-AdobeFont-1.0: X 001\ncurrentfile eexec\n"s)));
  EXPECT_TRUE(is_type1_font(bytes("%!FontType1-1.0: X 001\ncurrentfile eexec\n"s)));
  // The header alone is not enough; the program must also start an eexec section.
  EXPECT_FALSE(is_type1_font(bytes("%!FontType1-1.0: X 001 without encryption"s)));
  // A generic PostScript header is not a font header, even with eexec present.
  EXPECT_FALSE(is_type1_font(bytes("%!PS-Adobe-3.0 currentfile eexec"s)));
}

TEST(Type1, BrokenProgramsGiveNoFacts) {
  EXPECT_TRUE(Type1Program::parse(bytes("%!PS-AdobeFont-1.0 no eexec here"s)).char_names.empty());
  // Starting eexec with nothing after it yields no names.
  EXPECT_TRUE(Type1Program::parse(bytes(type1_clear)).char_names.empty());  // eexec without a body
  const std::string no_charstrings = type1_clear + encrypt("abcd/Private 1 dict begin end", 55665);
  EXPECT_FALSE(Type1Program::parse(bytes(no_charstrings)).has_charstrings);
  // A length running past the end keeps what came before.
  const std::string cut = type1_clear + encrypt("abcd/CharStrings 2 dict begin /a 4 RD " + charstring(10).substr(0, 4) +
                                                    " ND /b 400 RD xx",
                                                55665);
  Type1Program program = Type1Program::parse(bytes(cut));
  EXPECT_EQ(program.char_names, (std::set<std::string>{"a"}));
  // Surrounding whitespace is trimmed. A value too large for the integer type, or trailing
  // non-digits, gives nothing.
  EXPECT_EQ(parse_ascii_integer(" -42 "), -42);
  EXPECT_FALSE(parse_ascii_integer("99999999999999999999"));
  EXPECT_FALSE(parse_ascii_integer("4x"));
  // The segment's declared length is larger than the three bytes after its header, so no payload
  // is returned.
  EXPECT_EQ(type1_pfb_payload(bytes("\x80\x01\x05\x00\x00\x00" "abc"s)).size(), 0u);  // segment past the end
}

// Every parser takes damaged copies of well-formed programs (bytes
// overwritten, cut, duplicated) and answers without reading past the data.
TEST(FontProgramsRobustness, DamagedProgramsNeverReadPastTheData) {
  // The damaged copies are taken from two sfnt fonts, two CFF fonts and one Type 1 font; the
  // second CFF font has FontMatrix entries in both the top and font DICTs.
  std::vector<std::string> seeds = {
      sfnt({{"cmap", cmap_table({{3, 1, format_4(0x41, 0x5A, 0)}, {3, 10, format_12({{0x10000, 0x10010, 5}})}})},
            {"maxp", "\x00\x01\x00\x00\x00\x09"s}}),
      cff_font({"\x0e"s, "\xbd\xef\x16"s}, widths_private, ""),
      cff_font({"\x0e"s, "\xbd\xef\x16"s}, widths_private, "\x8c\x8b\x8b\x8c\x8b\x8b\x0c\x07"s,
               "\x8c\x8b\x8b\x8c\x8b\x8b\x0c\x07"s),
      type1_clear + encrypt("abcd" + type1_private("RD", "ND"), 55665),
  };
  // A fixed seed makes every run replay the same damage.
  std::uint32_t state = 12345;
  auto next = [&] {
    // The multiplier and increment of the classic C rand linear congruential generator. Shifting
    // right by 8 drops the weak low bits.
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  // 3000 rounds cycle over the seeds, so each seed is damaged 600 times.
  for (int round = 0; round < 3000; ++round) {
    std::string data = seeds[static_cast<std::size_t>(round) % seeds.size()];
    // One to four edits per round. The edit loop stops early once the data is empty, because the
    // modulo by its size needs a nonzero length.
    const int edits = 1 + static_cast<int>(next() % 4);
    for (int e = 0; e < edits && !data.empty(); ++e) {
      const std::size_t at = next() % data.size();
      switch (next() % 3) {
        case 0:
          data[at] = static_cast<char>(next());
          break;
        case 1:
          // Truncates at the chosen offset.
          data.resize(at);
          break;
        default:
          // Duplicates up to 15 bytes in place; substr clamps the length at the end of the data.
          data.insert(at, data.substr(at, next() % 16));
          break;
      }
    }
    const Bytes input = bytes(data);
    // The query methods run only on inputs that parse, and each must stay in bounds.
    if (auto view = RawTrueType::parse(input)) {
      (void)view->cmap_summary();
      (void)view->unicode_glyph_index(0x41);
      (void)view->glyph_hor_advance(1);
      for (const CmapSubtable& subtable : view->cmap_subtables()) {
        // A record may point at a subtable that could not be located, so data is optional.
        if (subtable.data) (void)cmap_glyph_index(*subtable.data, 0x10005);
      }
    }
    if (auto font = CffFont::parse(input)) {
      for (std::size_t gid = 0; gid < 3; ++gid) (void)cff_cid_glyph_width(input, gid);
      (void)ParsedCffProgram::parse(input);
    }
    (void)Type1Program::parse(input);
    (void)is_type1_font(input);
  }
}

}  // namespace
}  // namespace vellox::font_programs
