/*
 * Tests CMap handling: tokenizing and parsing CMap programs, decoding byte strings into CIDs
 * through parsed, identity or predefined CMaps, and the interval index that finds the first range
 * holding a code. It also covers usecmap inheritance, facts read straight from program text, and
 * the compiled table of predefined CMaps checked against resource files when they are installed.
 * Parsed programs are wrapped in a shared ParsedCmap for CmapDecoder, and a PredefinedCmapLibrary
 * supplies the parents that usecmap names. A final test mutates a seed program many times and
 * requires only that every call returns.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "vellox_validation/data/predefined_cmaps.hpp"
#include "vellox_validation/fonts/cmap.hpp"

namespace vellox::font_embedding {
namespace {

// Turns int literals into bytes, keeping the low eight bits of each.
std::vector<std::uint8_t> bytes_of(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int value : values) out.push_back(static_cast<std::uint8_t>(value));
  return out;
}

// Parses the program, resolving any usecmap through a fresh library, and wraps the result in a
// shared decoder.
CmapDecoder decoder_for(std::string_view program) {
  PredefinedCmapLibrary library;
  auto parsed = parse_cmap_with_bases(program, library);
  EXPECT_TRUE(parsed.has_value());
  return CmapDecoder::parsed(std::make_shared<const ParsedCmap>(std::move(*parsed)));
}

TEST(CmapTokens, DelimitersSplitHexStringsAndArrays) {
  // Tokens split at delimiters without spaces: the hex codes, the brackets and the name /a come
  // apart, and the % comment runs to the line end and is dropped.
  auto tokens = cmap_tokens("1 begincodespacerange<00><7F>endcodespacerange % comment <01>\n[/a]/WMode 1");
  std::vector<std::string_view> expected = {"1",    "begincodespacerange", "<00>", "<7F>", "endcodespacerange",
                                            "[",    "/a",                  "]",    "/WMode", "1"};
  EXPECT_EQ(tokens, expected);
}

TEST(CmapTokens, CodesAndIntegers) {
  // A code keeps its byte length with its value: four hex digits give the two-byte code 0xA1.
  EXPECT_EQ(parse_cmap_code("<00A1>"), (CmapCodeKey{2, 0xA1}));
  EXPECT_EQ(parse_cmap_code("<0a0b0c0d>"), (CmapCodeKey{4, 0x0A0B0C0D}));
  // Rejected in turn: no digits, an odd digit count, five bytes, non-hex digits, and a code
  // without angle brackets.
  for (std::string_view bad : {"<>", "<0>", "<000>", "<0000000000>", "<GG>", "00"}) {
    EXPECT_FALSE(parse_cmap_code(bad)) << bad;
  }
  // Integers accept a leading +, reach 4294967295, and reject one more or any minus sign.
  EXPECT_EQ(parse_cmap_integer("+12"), 12u);
  EXPECT_EQ(parse_cmap_integer("4294967295"), 4294967295u);
  EXPECT_FALSE(parse_cmap_integer("4294967296"));
  EXPECT_FALSE(parse_cmap_integer("-1"));
}

TEST(CmapParse, ForgedCountsReadOnlyTheEntriesPresent) {
  // 100 entries declared, three present; the next block is still read.
  ParsedCmap cmap = parse_cmap(
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "100 begincidchar <01> 1 <02> 2 <03> 3 endcidchar\n"
      "1 begincidrange <10> <1F> 100 endcidrange\n"
      "5 begincidchar <04>");
  // The incomplete last block, a code without its CID, adds no fourth entry.
  EXPECT_EQ(cmap.chars.size(), 3u);
  ASSERT_EQ(cmap.ranges.size(), 1u);
  EXPECT_EQ(cmap.ranges[0].first_cid, 100);
}

TEST(CmapParse, UnbalancedAndMalformedEntriesAreSkipped) {
  ParsedCmap cmap = parse_cmap(
      "2 begincodespacerange <00> <0000> <00> <7F> endcodespacerange\n"  // lengths differ: skipped
      "3 begincidrange <20> <2F> 70000 <30> <3F> 1 2 begincidchar <41> 5 endcidchar");
  // Of the two code spaces only <00> to <7F> remains.
  ASSERT_EQ(cmap.code_spaces.size(), 1u);
  EXPECT_EQ(cmap.code_spaces[0].end, 0x7Fu);
  // The CID beyond 65,535 is no entry; the begin keyword ends the range
  // block and its own block is read.
  ASSERT_EQ(cmap.ranges.size(), 1u);
  // Chars are keyed by byte length and code, so the one-byte <41> is {1, 0x41}.
  EXPECT_EQ(cmap.chars.at({1, 0x41}), 5);
}

TEST(CmapDecoder, IdentityBytesAndEmptyInput) {
  // Identity decoding reads byte pairs high byte first, so 00 41 gives CID 0x41.
  auto cids = CmapDecoder::identity_bytes().decode(bytes_of({0x00, 0x41, 0x00}));
  ASSERT_TRUE(cids);
  EXPECT_EQ(*cids, (std::vector<std::uint16_t>{0x0041, 0x0000}));
  EXPECT_EQ(CmapDecoder::identity_bytes().codes(bytes_of({1, 2, 3}))->size(), 1u);
  // An unavailable decoder decodes nothing, while a parsed one turns empty input into an empty
  // list.
  EXPECT_FALSE(CmapDecoder::unavailable().decode(bytes_of({1})));
  EXPECT_TRUE(decoder_for("1 begincodespacerange <00> <FF> endcodespacerange").decode({})->empty());
}

TEST(CmapDecoder, MixedLengthsFirstMatchAndNotdef) {
  CmapDecoder decoder = decoder_for(
      "2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange\n"
      "2 begincidrange <20> <7E> 1 <30> <39> 500 endcidrange\n"  // overlapping: the first wins
      "1 begincidchar <8140> 633 endcidchar\n"
      "1 beginnotdefrange <00> <1F> 9 endnotdefrange");
  // 0x41 falls in <20>..<7E> starting at 1, so 0x41 - 0x20 + 1 = 34; bytes 81 40 form the two-byte
  // cidchar 633; 0x35 lies in both ranges and the first gives 0x35 - 0x20 + 1 = 22, not 500 + 5;
  // 0x05 has no range, but the notdef range gives 9.
  auto cids = decoder.decode(bytes_of({0x41, 0x81, 0x40, 0x35, 0x05}));
  ASSERT_TRUE(cids);
  EXPECT_EQ(*cids, (std::vector<std::uint16_t>{34, 633, 22, 9}));
  auto codes = decoder.codes(bytes_of({0x41, 0x81, 0x40}));
  ASSERT_TRUE(codes);
  // codes returns the raw bytes of each code, so the two-byte code stays whole.
  EXPECT_EQ(codes->size(), 2u);
  EXPECT_EQ((*codes)[1], "\x81\x40");
  // A code outside every code space, or one that maps nowhere, leaves the
  // whole text undecoded.
  EXPECT_FALSE(decoder.decode(bytes_of({0x41, 0xA0})));
  EXPECT_FALSE(decoder.decode(bytes_of({0x81, 0x41})));
}

TEST(CmapDecoder, RangesThatWouldPass65535MapNothing) {
  CmapDecoder decoder = decoder_for(
      "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 begincidrange <0000> <FFFF> 65000 endcidrange");
  // Code 0x0010 gives 65000 + 16 = 65016; code 0x1000 would give 65000 + 4096 = 69096, past 65535,
  // so it maps nowhere and the decode fails.
  EXPECT_EQ(decoder.decode(bytes_of({0x00, 0x10})), std::vector<std::uint16_t>{65016});
  EXPECT_FALSE(decoder.decode(bytes_of({0x10, 0x00})));
}

TEST(CmapIntervalIndex, KeepsProgramOrderAcrossOverlaps) {
  // The spans are numbered 0 to 3 in program order; the lookup returns the first span holding the
  // code, not the narrowest.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> spans = {{10, 20}, {0, 100}, {15, 30}, {50, 50}};
  const std::vector<std::uint32_t> numbers = {0, 1, 2, 3};
  CmapIntervalIndex index = CmapIntervalIndex::build(spans, numbers);
  // 21 and 25 lie in spans 1 and 2, and 50 lies in spans 1 and 3, yet span 1 wins by coming first;
  // 101 is past every span.
  const std::pair<std::uint32_t, std::optional<std::uint32_t>> cases[] = {
      {5, 1}, {10, 0}, {20, 0}, {21, 1}, {25, 1}, {50, 1}, {100, 1}, {101, std::nullopt}};
  for (auto [code, expected] : cases) EXPECT_EQ(index.first_containing(code), expected) << code;
}

TEST(CmapInheritance, UsecmapMergesParentBehindChild) {
  PredefinedCmapLibrary library;
  // The child names UniJIS-UCS2-H as its parent and adds one two-byte char.
  auto parsed = parse_cmap_with_bases(
      "/UniJIS-UCS2-H usecmap 1 begincidchar <0041> 7 endcidchar",
      library);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->chars.at({2, 0x0041}), 7);  // the child's entry stays
  CmapDecoder decoder = CmapDecoder::parsed(std::make_shared<const ParsedCmap>(std::move(*parsed)));
  // U+4E00 through the inherited UniJIS-UCS2-H mapping (CID 1200).
  EXPECT_EQ(decoder.decode(bytes_of({0x4E, 0x00, 0x00, 0x41})), (std::vector<std::uint16_t>{1200, 7}));
  // A parent that is not predefined leaves the child alone.
  EXPECT_TRUE(parse_cmap_with_bases("/NoSuchCMap usecmap", library));
}

TEST(CmapInheritance, PredefinedProgramsAreBuiltOncePerLibrary) {
  PredefinedCmapLibrary library;
  // Fetching V also builds its parent, hence built() is 2 after the first call; the second call
  // returns the same shared program.
  auto first = library.get("UniJIS-UCS2-V");  // with its parent UniJIS-UCS2-H
  auto second = library.get("UniJIS-UCS2-V");
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(library.built(), 2u);
  EXPECT_FALSE(library.get("NoSuchCMap"));
  // Vertical forms override the horizontal ones: U+3001 is CID 7887 in V.
  CmapDecoder vertical = CmapDecoder::parsed(first);
  EXPECT_EQ(vertical.decode(bytes_of({0x30, 0x01})), std::vector<std::uint16_t>{7887});
}

TEST(CmapQueries, ProgramFacts) {
  // The /WMode after % is inside a comment, so -1 is read; the single range starts at 65500 and
  // spans 256 codes, giving 65500 + 255 as the maximum, above the notdef range's 3.
  const std::string program =
      "/CIDSystemInfo 3 dict dup begin /Registry (Adobe) def /Ordering (Japan1) def /Supplement 4 def end def\n"
      "/WMode -1 def % /WMode 1\n/Identity-H usecmap\n"
      "1 begincidrange <0000> <00FF> 65500 endcidrange\n"
      "1 beginnotdefrange <0000> <FFFF> 3 endnotdefrange\n";
  EXPECT_EQ(cmap_usecmap_name(program), "Identity-H");
  EXPECT_EQ(cmap_content_wmode(program), -1);
  MaximalCid maximal = cmap_maximal_cid(program);
  EXPECT_TRUE(maximal.found);
  EXPECT_EQ(maximal.cid, 65500u + 255u);
  EXPECT_EQ(cmap_bytes_system_info(program), (CidSystemInfo{"Adobe", "Japan1", 4}));
  EXPECT_FALSE(cmap_is_identity_extension(program));
  EXPECT_TRUE(cmap_is_identity_extension("/CMapName /X def /Identity-V usecmap"));
  // A notdef range maps all its codes to one CID.
  EXPECT_EQ(cmap_maximal_cid("1 beginnotdefrange <0000> <FFFF> 3 endnotdefrange").cid, 3u);
  EXPECT_FALSE(cmap_maximal_cid("/WMode 0").found);
}

TEST(PredefinedCmaps, TableAndReferenceSet) {
  // The table has 118 entries; find matches exact, case-sensitive names, and only some of them are
  // on the PDF/A-2 and PDF/A-3 list.
  EXPECT_EQ(predefined_cmaps::all().size(), 118u);
  for (std::string_view name : {"Identity-H", "UniGB-UTF8-H", "Adobe-GB1-6", "V", "UniAKR-UTF16-H"}) {
    EXPECT_NE(predefined_cmaps::find(name), nullptr) << name;
  }
  EXPECT_EQ(predefined_cmaps::find("identity-h"), nullptr);
  EXPECT_TRUE(predefined_cmaps::is_pdfa_2_3_predefined_cmap("UniJIS-UCS2-H"));
  EXPECT_FALSE(predefined_cmaps::is_pdfa_2_3_predefined_cmap("UniGB-UTF8-H"));
  EXPECT_FALSE(predefined_cmaps::is_pdfa_2_3_predefined_cmap("90pv-RKSJ-V"));
  const predefined_cmaps::PredefinedCmap* gb1 = predefined_cmaps::find("Adobe-GB1-6");
  EXPECT_EQ(gb1->supplement, 6);
  EXPECT_EQ(gb1->ordering, "GB1");
  // Supplement 6 reaches CID 30571.
  PredefinedCmapLibrary library;
  // The two bytes 77 6B decode to CID 30571, and the next code, 77 6C, maps nowhere.
  CmapDecoder decoder = CmapDecoder::parsed(library.get("Adobe-GB1-6"));
  EXPECT_EQ(decoder.decode(bytes_of({0x77, 0x6B})), std::vector<std::uint16_t>{30571});
  EXPECT_FALSE(decoder.decode(bytes_of({0x77, 0x6C})));
}

// The compiled tables say what parsing the published resources says.
TEST(PredefinedCmaps, CompiledTablesMatchTheResources) {
  // Runs only where the CMap resource files are installed; the files are indexed by file name
  // across all subdirectories.
  const std::filesystem::path root = "/usr/share/poppler/cMap";
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "poppler-data is not installed";
  std::map<std::string, std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.emplace(entry.path().filename().string(), entry.path());
  }
  // Each compiled table with a matching file must agree with the parsed file on code-space and
  // range counts, on having a usecmap, and on the ordering; 117 of the 118 have files.
  std::size_t compared = 0;
  for (const predefined_cmaps::PredefinedCmap& cmap : predefined_cmaps::all()) {
    auto file = files.find(std::string(cmap.name));
    if (file == files.end()) continue;  // Adobe-GB1-6 is built, not shipped
    std::ifstream in(file->second, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ParsedCmap parsed = parse_cmap(text.str());
    std::vector<predefined_cmaps::Entry> entries = predefined_cmaps::entries(cmap);
    std::size_t code_spaces = 0, ranges = 0;
    for (const auto& entry : entries) {
      if (entry.kind == predefined_cmaps::EntryKind::CodeSpace) ++code_spaces;
      if (entry.kind == predefined_cmaps::EntryKind::Range) ++ranges;
    }
    EXPECT_EQ(parsed.code_spaces.size(), code_spaces) << cmap.name;
    EXPECT_EQ(parsed.ranges.size(), ranges) << cmap.name;
    EXPECT_EQ(cmap.usecmap.has_value(), cmap_usecmap_name(text.str()).has_value()) << cmap.name;
    auto info = cmap_bytes_system_info(text.str());
    ASSERT_TRUE(info) << cmap.name;
    EXPECT_EQ(info->ordering, cmap.ordering.value_or("")) << cmap.name;
    ++compared;
  }
  EXPECT_EQ(compared, 117u);
}

TEST(CmapRobustness, DamagedProgramsParseAndDecodeWithinBounds) {
  // A Japanese program with a usecmap parent, mixed code lengths, ranges, a char and a notdef
  // range, so that mutations reach every kind of block.
  const std::string seed =
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> def /UniJIS-UCS2-H usecmap\n"
      "2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange\n"
      "2 begincidrange <20> <7E> 1 <8140> <817E> 633 endcidrange\n"
      "1 begincidchar <8180> 700 endcidchar 1 beginnotdefrange <00> <1F> 1 endnotdefrange\n";
  // A linear congruential generator with a fixed seed, so every run makes the same mutations; the
  // low eight bits of the state are dropped from each draw.
  std::uint32_t state = 99;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  PredefinedCmapLibrary library;
  for (int round = 0; round < 2000; ++round) {
    std::string program = seed;
    // Three edits per round, each either replacing a byte with one of twelve CMap syntax
    // characters or erasing up to seven bytes.
    for (int e = 0; e < 3; ++e) {
      const std::size_t at = next() % program.size();
      if (next() % 2 == 0) {
        program[at] = "<>[]0 9AF/%\n"[next() % 12];
      } else {
        program.erase(at, next() % 8);
      }
    }
    auto parsed = parse_cmap_with_bases(program, library);
    (void)cmap_maximal_cid(program);
    (void)cmap_content_wmode(program);
    (void)cmap_bytes_system_info(program);
    // Parse failures are allowed; only a program that parses goes on to decoding.
    if (!parsed) continue;
    const CmapDecoder decoder = CmapDecoder::parsed(std::make_shared<const ParsedCmap>(std::move(*parsed)));
    // The first 40 bytes of the mutated text are decoded as if they were shown text, giving both
    // decoder paths arbitrary input.
    const auto* shown = reinterpret_cast<const std::uint8_t*>(program.data());
    (void)decoder.decode({shown, std::min<std::size_t>(program.size(), 40)});
    (void)decoder.codes({shown, std::min<std::size_t>(program.size(), 40)});
  }
}

}  // namespace
}  // namespace vellox::font_embedding
