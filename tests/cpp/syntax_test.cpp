/*
 * Tests the syntax layer end to end: the raw value parser and its skim, the keyword and whitespace
 * helpers, the raw scan that indexes revisions, objects, streams and keyword positions, header
 * inspection, the header and trailer-ID rules, the inspection of a loaded document and the byte
 * repair done before the reader loads a file. Small helpers turn test text into byte spans and run
 * the scan, the header inspection or the whole load. Test files are built as strings, with offsets
 * measured while appending, so cross-reference entries and startxref values point at real
 * positions. Hostile inputs check that limits and bounded parsing end in errors or findings
 * instead of crashes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/validation/summary_rules.hpp"
#include "vellox_validation/syntax/syntax.hpp"

namespace vellox::syntax {
namespace {

using Kind = RawValue::Kind;
using test::to_bytes;

// Builds a Bytes from the vector's data pointer and size, so the vector has to stay alive for as
// long as the result is used; each helper below keeps its own `bytes` local for that reason.
Bytes span_of(const std::vector<std::uint8_t>& bytes) { return Bytes(bytes.data(), bytes.size()); }

// Parses one value from the start of `text` under a nesting bound `depth` and a node budget
// `nodes`. When `end` is given it receives the parser position afterwards, which lets tests check
// how far a value, or a rejected value, consumed.
std::optional<RawValue> parse(const std::string& text, std::size_t depth = 64, std::size_t nodes = 4096,
                              std::size_t* end = nullptr) {
  auto bytes = to_bytes(text);
  RawParser parser(span_of(bytes), 0, depth, nodes);
  auto value = parser.parse_value(0);
  if (end) *end = parser.position();
  return value;
}

// Runs the raw scan and records a test failure with the scan error text if it fails; an empty
// index is returned then, so the calling test goes on without dereferencing an error.
RawScanIndex scan(const std::string& text, const SafetyLimits& limits = {}) {
  auto bytes = to_bytes(text);
  auto index = scan_raw_index(span_of(bytes), limits);
  EXPECT_TRUE(index) << index.error().to_string();
  return index ? std::move(*index) : RawScanIndex{};
}

HeaderSummary header_of(const std::string& text) {
  auto bytes = to_bytes(text);
  auto index = scan_raw_index(span_of(bytes), SafetyLimits{});
  // The scan result is dereferenced unchecked, so this helper is only used on inputs whose scan
  // succeeds; the hostile test shows that even empty and truncated inputs scan.
  return inspect_header(span_of(bytes), *index);
}

// Holds everything one load produces, keeping the input bytes next to the index and summary that
// were built from them.
struct Loaded {
  std::vector<std::uint8_t> input;
  RawScanIndex index;
  reader::Document document;
  SyntaxSummary summary;
};

// Scans, repairs, loads and inspects the input as the loader does.
Loaded load(const std::string& text) {
  auto input = to_bytes(text);
  auto index = scan_raw_index(span_of(input), SafetyLimits{});
  EXPECT_TRUE(index);
  // The reader gets the repaired copy while the scan and the inspection see the original bytes, so
  // findings describe the file as written.
  auto document = reader::Document::load(repair_for_reader(span_of(input)));
  EXPECT_TRUE(document) << document.error().message;
  auto summary = inspect(span_of(input), *index, *document, SafetyLimits{});
  EXPECT_TRUE(summary);
  // The values are moved out unchecked; a failed step has already been reported by the EXPECT
  // above it.
  return Loaded{std::move(input), std::move(*index), std::move(*document), std::move(*summary)};
}

// ----------------------------------------------------------------- values

TEST(RawParser, Strings) {
  // An odd digit count pads the last nibble with zero: 4A and 4 become the bytes 0x4A and 0x40,
  // and hex_count records the three digits read.
  auto hex = parse("<4A4>");
  ASSERT_TRUE(hex);
  EXPECT_EQ(hex->string.bytes, std::string("\x4A\x40", 2));
  EXPECT_EQ(hex->string.hex_count, 3u);
  EXPECT_TRUE(hex->string.is_hex);
  EXPECT_TRUE(hex->string.contains_only_hex);

  // White space inside the brackets is skipped and not counted, while G still counts as a digit,
  // so 4 and G make the one byte and hex_count is 2.
  auto bad = parse("< 4 G >");
  ASSERT_TRUE(bad);
  EXPECT_FALSE(bad->string.contains_only_hex);
  EXPECT_EQ(bad->string.bytes, std::string("\x40", 1));  // G reads as the nibble 0
  EXPECT_EQ(bad->string.hex_count, 2u);

  // Traced: \n gives a newline, \101 is octal for A, \061 gives 1 and stops at three digits so 2
  // stays literal, backslash before CR LF joins the lines, a bare CR LF or CR becomes one newline,
  // and the unknown escape \q keeps only q.
  auto literal = parse("(a\\nb\\101\\0612\\\r\nc\r\nd\re\\q)");
  ASSERT_TRUE(literal);
  EXPECT_EQ(literal->string.bytes, "a\nbA12c\nd\neq");
  EXPECT_EQ(literal->string.decoded_length, literal->string.bytes.size());
  EXPECT_FALSE(literal->string.is_hex);
  // The flag stays true for literal strings; only a non-hex digit inside a hex string clears it.
  EXPECT_TRUE(literal->string.contains_only_hex);

  // Balanced parentheses nest, and the inner (b) needs a second level, so a depth bound of 1
  // rejects the string.
  EXPECT_TRUE(parse("(a(b)c)", 2));
  EXPECT_FALSE(parse("(a(b)c)", 1));
  // An unclosed literal, a literal ending in a lone backslash and an unclosed hex string all fail.
  EXPECT_FALSE(parse("(unterminated"));
  EXPECT_FALSE(parse("(ends in escape\\"));
  EXPECT_FALSE(parse("<4142"));
}

TEST(RawParser, NumbersNamesAndKeywords) {
  struct Case {
    std::string text;
    std::optional<Kind> kind;  // nothing: the value fails
    std::size_t end;
  };
  // "12 0 obj" stops after 12 because only R turns two integers into a reference; "1.2.3" stops at
  // the second dot; "-" and "." fail after one byte; one past the largest __int128 becomes Other;
  // "nullx" is not a bounded keyword; "]" ends "false" without being consumed; #42 decodes to B
  // while #4x is not a hex pair and stays as written.
  const Case cases[] = {
      {"12 0 R", Kind::Reference, 6},
      {"12 0 obj", Kind::Integer, 2},
      {"-17", Kind::Integer, 3},
      {"+4.", Kind::Real, 3},
      {"1.2.3", Kind::Real, 3},
      {"-", std::nullopt, 1},
      {".", std::nullopt, 1},
      {"170141183460469231731687303715884105727", Kind::Integer, 39},
      {"170141183460469231731687303715884105728", Kind::Other, 39},
      {"true", Kind::Boolean, 4},
      {"false]", Kind::Boolean, 5},
      {"null", Kind::Null, 4},
      {"nullx", Kind::Other, 5},
      {"tru", Kind::Other, 3},
      {")", Kind::Other, 1},
      {"/A#42#4x", Kind::Name, 8},
  };
  // The end position is checked for failing cases too, since a failed value must still report how
  // far it read.
  for (const Case& c : cases) {
    std::size_t end = 0;
    auto value = parse(c.text, 64, 4096, &end);
    ASSERT_EQ(value.has_value(), c.kind.has_value()) << c.text;
    if (value) {
      EXPECT_EQ(value->kind, *c.kind) << c.text;
    }
    EXPECT_EQ(end, c.end) << c.text;
  }
  EXPECT_DOUBLE_EQ(parse("1.2.3")->real, 1.2);
  EXPECT_EQ(parse("/A#42#4x")->name, "AB#4x");
  // The negative bound is the smallest __int128, so it is accepted although its magnitude is one
  // more than the largest positive value.
  EXPECT_EQ(parse("-170141183460469231731687303715884105728")->integer, std::numeric_limits<__int128>::min());
  // A real too long for a double still reads as far out of range.
  EXPECT_TRUE(std::isinf(parse(std::string(400, '9') + ".0")->real));
  // A result below the smallest normal double must still come out above zero.
  double tiny = parse("0." + std::string(400, '0') + "1")->real;
  EXPECT_GT(tiny, 0.0);
  EXPECT_LT(tiny, 1e-300);
}

TEST(RawParser, Containers) {
  // The comment between the last key and its value is skipped like white space.
  auto dict = parse("<< /A 1 /B [2 (x) <<>>] /A % comment\n 3 >>");
  ASSERT_TRUE(dict);
  ASSERT_EQ(dict->kind, Kind::Dictionary);
  ASSERT_EQ(dict->dictionary.size(), 3u);  // the duplicate key is kept
  // With a duplicate key the lookup yields the later value, 3, not the first one.
  EXPECT_EQ(dict->dictionary_value("A")->integer, 3);
  EXPECT_EQ(dict->dictionary_value("B")->array.size(), 3u);
  EXPECT_EQ(dict->dictionary_value("C"), nullptr);
  EXPECT_EQ(integer(*dict->dictionary_value("A")), 3u);

  // A dictionary key that is not a name, an unclosed array and an array holding an unclosed string
  // are rejected.
  EXPECT_FALSE(parse("<< 1 2 >>"));
  EXPECT_FALSE(parse("[1 2"));
  EXPECT_FALSE(parse("[1 (x]"));
  EXPECT_FALSE(parse("[[1]]", 1));
  EXPECT_TRUE(parse("[[1]]", 2));
  // The node budget counts the array itself plus its four elements, so 4 nodes fail and 5 suffice.
  EXPECT_FALSE(parse("[1 2 3 4]", 64, 4));
  EXPECT_TRUE(parse("[1 2 3 4]", 64, 5));
}

// The skim must accept and reject exactly what a full parse does, stop at the same position, count
// the same nodes, report the same kind and expose /Length only when the top-level dictionary's
// lookup gives an integer. Cases cover a duplicate /Length whose later value is a string, an
// escaped name that decodes to Length, a reference, a negative length, a nested /Length that must
// not leak out, and nesting past both depth bounds.
TEST(RawParser, SkimmingAgreesWithParsing) {
  const std::string inputs[] = {
      "<< /Length 12 /Filter /FlateDecode >>", "<< /Length 1 /Length (x) >>", "<< /Len#67th 7 >>",
      "<< /Length 3 0 R >>", "<< /Length -4 >>", "<< /A << /Length 5 >> >>", "<< /Length [5] /B 2 >>",
      "[1 2 3 4]", "(a(b)c)", "(a\\)b)", "(a\\", "<4142", "<< 1 2 >>", "[1 (x]", "12 0 R", "1.2.3", "-",
      "nullx", ")", "/A#42", "<< /K [[[[1]]]] >>", "[<< /A 1 >> (s) <61> /n 1.5 true null 7 0 R]",
      std::string(300, '['), "(" + std::string(300, '(') + ")",
  };
  for (const std::string& text : inputs) {
    for (std::size_t depth : {2u, 64u}) {
      auto bytes = to_bytes(text);
      // The budget of 20 nodes is small enough that some inputs fail on it, so both readers must
      // fail at the same point.
      RawParser parsing(span_of(bytes), 0, depth, 20);
      RawParser skimming(span_of(bytes), 0, depth, 20);
      auto parsed = parsing.parse_value(0);
      auto skimmed = skimming.skim_value(0);
      ASSERT_EQ(parsed.has_value(), skimmed.has_value()) << text << " depth " << depth;
      EXPECT_EQ(parsing.position(), skimming.position()) << text;
      EXPECT_EQ(parsing.nodes(), skimming.nodes()) << text;
      if (!parsed) continue;
      EXPECT_EQ(parsed->kind, skimmed->kind) << text;
      const RawValue* length = parsed->dictionary_value("Length");
      std::optional<__int128> expected;
      if (length && length->kind == Kind::Integer) expected = length->integer;
      EXPECT_EQ(skimmed->length, expected) << text;
    }
  }
}

// Each input opens 200000 containers and never closes them, so the parse has to fail whichever
// bound it hits first.
TEST(RawParser, HostileNestingIsBoundedWithoutRecursion) {
  for (std::string opener : {"[", "<<", "<< /K ", "("}) {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += opener;
    EXPECT_FALSE(parse(text, 256, 1000000)) << opener;
    // Even without a depth bound the explicit stack copes.
    EXPECT_FALSE(parse(text, SIZE_MAX, SIZE_MAX)) << opener;
  }
}

TEST(RawParser, TrailerId) {
  // The two literal pieces are kept apart so the compiler does not read b as part of the \x
  // escape. The ID is the first two array elements joined, so the third element 5 is ignored; two
  // empty strings give an empty ID, while a non-array /ID or no /ID gives none.
  EXPECT_EQ(trailer_id(*parse("<< /ID [<01> (b) 5] >>")), std::string("\x01"
                                                                       "b"));
  EXPECT_EQ(trailer_id(*parse("<< /ID [() ()] >>")), std::string());
  EXPECT_EQ(trailer_id(*parse("<< /ID (ab) >>")), std::nullopt);
  EXPECT_EQ(trailer_id(*parse("<< /Size 3 >>")), std::nullopt);
}

// "endstream" at 1 has x before it and is not bounded; at 11 it sits between a space and "(". The
// search from 0 therefore returns 11, and from 12 finds nothing because the last candidate runs
// into x.
TEST(Keywords, BoundedLookups) {
  auto bytes = to_bytes("xendstream endstream(endstreamx");
  Bytes b = span_of(bytes);
  EXPECT_FALSE(bounded_keyword_at(b, 1, "endstream"));
  EXPECT_TRUE(bounded_keyword_at(b, 11, "endstream"));
  EXPECT_EQ(find_bounded_keyword(b, 0, b.size()), 11u);
  EXPECT_EQ(find_bounded_keyword(b, 12, b.size()), std::nullopt);
  // The end of the buffer counts as a boundary; NUL is PDF white space and vertical tab is not.
  EXPECT_TRUE(is_pdf_boundary(b, b.size()));
  EXPECT_TRUE(is_pdf_whitespace(0));
  EXPECT_FALSE(is_pdf_whitespace('\v'));
}

// ----------------------------------------------------------------- header

TEST(Header, Flags) {
  const std::string binary = "%\xE2\xE3\xCF\xD3\n";
  struct Case {
    std::string text;
    std::size_t offset;
    bool valid, pdfa23, binary_comment, post_eof;
  };
  // Versions 1.4, 1.8 and 2.0 pass the general header check but only 1.4 passes the PDF/A-2/3 one;
  // a space before the line end or junk before the header makes the header invalid and the offset
  // is where %PDF- begins. Changing one byte of the comment line clears has_binary_comment; an
  // extra blank line after %%EOF, or no %%EOF at all, counts as post-EOF data, while a lone CR or
  // nothing after it does not.
  const Case cases[] = {
      {"%PDF-1.4\r\n" + binary + "%%EOF\r\n", 0, true, true, true, false},
      {"%PDF-2.0\n" + binary + "%%EOF", 0, true, false, true, false},
      {"%PDF-1.8\n" + binary + "%%EOF\r", 0, true, false, true, false},
      {"%PDF-1.4 \n" + binary + "%%EOF\n", 0, false, false, true, false},
      {"JUNKJUNK10%PDF-1.4\n" + binary + "%%EOF\n", 10, false, false, true, false},
      {"%PDF-1.4\n%\xE2\xE3\x41\xD3\n%%EOF\n\n", 0, true, true, false, true},
      {"%PDF-1.4\n" + binary, 0, true, true, true, true},
      {"%PDF-", 0, false, false, false, true},
      {"", 0, false, false, false, true},
  };
  for (const Case& c : cases) {
    HeaderSummary h = header_of(c.text);
    EXPECT_EQ(h.offset, c.offset) << c.text;
    EXPECT_EQ(h.has_valid_header, c.valid) << c.text;
    EXPECT_EQ(h.has_valid_pdfa23_header, c.pdfa23) << c.text;
    EXPECT_EQ(h.has_binary_comment, c.binary_comment) << c.text;
    EXPECT_EQ(h.has_post_eof_data, c.post_eof) << c.text;
  }
  // True only when bytes precede the %PDF- header.
  EXPECT_TRUE(header_is_offset(span_of(to_bytes("x%PDF-1.4\n"))));
  EXPECT_FALSE(header_is_offset(span_of(to_bytes("%PDF-1.4\n"))));
}

// A linearized file: the linearization dictionary, a first-page section
// near the start and the main section at the end, which names the first one
// as /Prev.
std::string linearized(long length_adjust, const std::string& first_id, const std::string& last_id) {
  std::string text = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  text += "1 0 obj\n<< /Linearized 1 /L LLLLLLLL >>\nendobj\n";
  std::size_t first_section = text.size();
  // The entry 0000000015 points at object 1, which follows the 9-byte version line and the 6-byte
  // comment line.
  text += "xref\n1 1\n0000000015 00000 n \ntrailer\n<< /Size 3 " + first_id + " >>\n";
  text += "2 0 obj\n<< /Type /Catalog >>\nendobj\n";
  std::size_t main_section = text.size();
  text += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 3 /Root 2 0 R /Prev " + std::to_string(first_section) +
          " " + last_id + " >>\nstartxref\n" + std::to_string(main_section) + "\n%%EOF\n";
  // The eight-character placeholder is overwritten by the file length plus `length_adjust`, padded
  // with spaces to the same width so the section offsets measured above stay correct.
  std::string l = std::to_string(static_cast<long>(text.size()) + length_adjust);
  l.resize(8, ' ');
  return text.replace(text.find("LLLLLLLL"), 8, l);
}

TEST(Header, LinearizationAndTrailerIds) {
  // The ID of the first-page trailer and of the main trailer are both read from hex strings.
  auto h = header_of(linearized(0, "/ID [<AA> <BB>]", "/ID [<AA> <CC>]"));
  EXPECT_TRUE(h.is_linearized);
  EXPECT_EQ(h.first_linearized_trailer_id, std::string("\xAA\xBB"));
  EXPECT_EQ(h.last_trailer_id, std::string("\xAA\xCC"));
  EXPECT_TRUE(h.has_first_linearized_trailer_id);

  // /L one byte short of the file: not linearized, the first trailer is not
  // consulted.
  auto short_l = header_of(linearized(-1, "/ID [<AA> <BB>]", ""));
  EXPECT_FALSE(short_l.is_linearized);
  EXPECT_FALSE(short_l.first_linearized_trailer_id);
  // No last ID here because the main trailer gets an empty `last_id` and has no /ID.
  EXPECT_FALSE(short_l.last_trailer_id);
}

// ------------------------------------------------------------------ rules

TEST(HeaderRules, ProfilesAndTrailerIds) {
  // Starts from a summary with every header flag good except the PDF/A-2/3 version flag, so only
  // profiles that need that flag object.
  HeaderSummary good;
  good.has_valid_header = good.has_binary_comment = true;
  good.last_trailer_id = "ab";
  HeaderSummary pdf20 = good;  // %PDF-2.0: fine for PDF/A-1, not for PDF/A-2
  ValidationFailures f1, f2, ua;
  validate_header(ValidationProfile::PdfA1b, pdf20, f1);
  validate_header(ValidationProfile::PdfA2b, pdf20, f2);
  validate_pdfua_header(pdf20, ua);
  EXPECT_TRUE(f1.is_empty());
  // PDF/A-2 reports the version failure under the PDF/A-1 rule id with the general header message.
  ASSERT_EQ(f2.entries.size(), 1u);
  EXPECT_EQ(f2.entries[0].rule_id, "PDFA1B-HEADER-001");
  EXPECT_EQ(f2.entries[0].message, "the file must start with a PDF header in the form %PDF-n.m");
  ASSERT_EQ(ua.entries.size(), 1u);
  EXPECT_EQ(ua.entries[0].message, "the file header must match %PDF-1.n with n between 0 and 7");

  // A summary with everything failing plus post-EOF data gives three failures in order: header,
  // binary comment and post-EOF data, each counted as a failed check.
  HeaderSummary bad;
  bad.has_post_eof_data = true;
  ValidationFailures all;
  validate_header(ValidationProfile::PdfA1a, bad, all);
  ASSERT_EQ(all.entries.size(), 3u);
  EXPECT_EQ(all.entries[1].rule_id, "PDFA1B-HEADER-BINARY-COMMENT-001");
  EXPECT_EQ(all.entries[2].message, "data follows the last %%EOF marker");
  EXPECT_EQ(all.failed_checks, 3u);

  struct Case {
    ValidationProfile profile;
    bool linearized;
    std::optional<std::string> first, last;
    bool reader_id;
    std::vector<std::string> rules;
  };
  // Expected outcomes: without linearization an ID from the raw trailer or from the reader
  // suffices, but an empty raw ID fails even with a reader ID; for PDF/A-1 a linearized file also
  // needs the first ID to equal the last, and no first ID gives both rules. For PDF/A-3u a
  // mismatch is not reported, yet an empty first ID is.
  const Case cases[] = {
      {ValidationProfile::PdfA1b, false, {}, {}, true, {}},
      {ValidationProfile::PdfA1b, false, {}, {}, false, {"PDFA1B-TRAILER-ID-001"}},
      {ValidationProfile::PdfA2b, false, {}, "", true, {"PDFA1B-TRAILER-ID-001"}},
      {ValidationProfile::PdfA2b, false, {}, "x", false, {}},
      {ValidationProfile::PdfA1b, true, "x", "x", false, {}},
      {ValidationProfile::PdfA1b, true, "x", "y", false, {"PDFA1B-LINEARIZED-TRAILER-ID-001"}},
      {ValidationProfile::PdfA1b, true, {}, "y", false,
       {"PDFA1B-TRAILER-ID-001", "PDFA1B-LINEARIZED-TRAILER-ID-001"}},
      {ValidationProfile::PdfA3u, true, "x", "y", false, {}},
      {ValidationProfile::PdfA3u, true, "", "y", false, {"PDFA1B-TRAILER-ID-001"}},
  };
  for (const Case& c : cases) {
    HeaderSummary h;
    h.is_linearized = c.linearized;
    h.first_linearized_trailer_id = c.first;
    h.has_first_linearized_trailer_id = c.first.has_value();
    h.last_trailer_id = c.last;
    PdfDocument document;
    // The reader's own view of the trailer ID, used when the raw scan found none.
    if (c.reader_id) document.trailer_id = std::vector<std::string>{"a", "b"};
    ValidationFailures failures;
    validate_trailer_ids(c.profile, h, document, failures);
    std::vector<std::string> rules;
    for (const auto& f : failures.entries) rules.push_back(f.rule_id);
    EXPECT_EQ(rules, c.rules) << c.profile.as_str() << " " << c.linearized;
  }
}

// -------------------------------------------------------------- revisions

std::string classic_file(const std::string& xref_keyword_tail, const std::string& subsection) {
  std::string text = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::size_t obj = text.size();
  text += "1 0 obj\n<< /Type /Catalog >>\nendobj\n";
  std::size_t xref = text.size();
  char entry[24];
  // Each entry is 20 bytes: ten offset digits, a space, five generation digits, a space, n, a
  // space and a newline; the buffer leaves room for the terminating NUL.
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", obj);
  text += "xref" + xref_keyword_tail + subsection + "\n0000000000 65535 f \n" + entry +
          "trailer\n<< /Size 2 /Root 1 0 R /ID [<01><02>] >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return text;
}

TEST(Revisions, ClassicSectionLayout) {
  struct Case {
    std::string tail, subsection;
    bool eol, spacing, trailer;
  };
  // A single LF or CR LF after xref is compliant, while an extra blank line or a space before the
  // line end is not; a double space in the subsection header breaks only the spacing flag.
  const Case cases[] = {
      {"\n", "0 2", true, true, true},
      {"\r\n", "0 2", true, true, true},
      {"\r\n\n", "0 2", false, true, true},
      {" \n", "0 2", false, true, true},
      {"\n", "0  2", true, false, true},
      {"\n", "0 2 ", true, true, false},  // the section stops being read
  };
  for (const Case& c : cases) {
    auto index = scan(classic_file(c.tail, c.subsection));
    ASSERT_EQ(index.revisions.size(), 1u);
    const Revision& r = index.revisions[0];
    EXPECT_EQ(r.eol_compliant, c.eol) << c.tail << "|" << c.subsection;
    EXPECT_EQ(r.spacing_compliant, c.spacing) << c.tail << "|" << c.subsection;
    EXPECT_EQ(r.trailer.has_value(), c.trailer) << c.tail << "|" << c.subsection;
    if (c.trailer) {
      EXPECT_EQ(r.object_count, 1u);
    }
  }
}

TEST(Revisions, PrevChainsLoopsAndBadOffsets) {
  // Three sections: the newest points at the middle one, which points back
  // at the newest (a loop) and at an offset past the end.
  std::string text = "%PDF-1.4\n";
  // The oldest section's /Prev points past the end of the file and must add nothing.
  std::size_t a = text.size();
  text += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 /Prev 999999 >>\n";
  std::size_t b = text.size();
  text += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 /Prev " + std::to_string(a) + " /XRefStm CCC >>\n";
  std::size_t c = text.size();
  text += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 /Prev " + std::to_string(b) + " >>\n";
  // The placeholder is in the middle section, before the newest one, so it must be replaced by
  // exactly three digits or the offset of the newest section would shift.
  ASSERT_EQ(std::to_string(c).size(), 3u);
  text.replace(text.find("CCC"), 3, std::to_string(c));  // /XRefStm back at the newest section
  text += "startxref\n" + std::to_string(c) + "\n%%EOF\n";
  auto index = scan(text);
  // Revisions are listed newest first, and the /XRefStm pointing back at the newest section does
  // not record it a second time.
  ASSERT_EQ(index.revisions.size(), 3u);
  EXPECT_EQ(index.revisions[0].offset, c);
  EXPECT_EQ(index.revisions[1].offset, b);
  EXPECT_EQ(index.revisions[2].offset, a);

  // The revision limit caps how many are kept without failing the scan; with a limit of 0 none are
  // kept.
  SafetyLimits two;
  two.max_xref_revisions = 2;
  EXPECT_EQ(scan(text, two).revisions.size(), 2u);
  SafetyLimits none;
  none.max_xref_revisions = 0;
  EXPECT_TRUE(scan(text, none).revisions.empty());

  // startxref pointing into a string, or past the end: nothing recorded.
  EXPECT_TRUE(scan("%PDF-1.4\n1 0 obj\n(xref in a string)\nendobj\nstartxref\n19\n%%EOF\n").revisions.empty());
  EXPECT_TRUE(scan("%PDF-1.4\nstartxref\n123456789\n%%EOF\n").revisions.empty());
}

TEST(Revisions, CrossReferenceStream) {
  // For a cross-reference stream the expected object count is the sum of the /Index counts, 3 plus
  // 2, /Prev is recorded as it stands and the stream dictionary serves as the trailer.
  std::string text = "%PDF-1.5\n";
  std::size_t x = text.size();
  text += "7 0 obj\n<< /Type /XRef /Size 9 /Index [0 3 5 2] /Prev 3 /W [1 2 1] /Length 0 >>\nstream\n\nendstream\nendobj\n";
  text += "startxref\n" + std::to_string(x) + "\n%%EOF\n";
  auto index = scan(text);
  ASSERT_EQ(index.revisions.size(), 1u);
  EXPECT_EQ(index.revisions[0].object_count, 5u);
  EXPECT_EQ(index.revisions[0].previous, 3u);
  EXPECT_TRUE(index.revisions[0].trailer);
}

// ---------------------------------------------------------- objects/streams

TEST(ObjectIndex, HeadersStreamsAndKeywords) {
  std::string text =
      "%PDF-1.4\n"
      "1 0 obj\r\n<< /Length 4 >>\nstream\r\nabcd\nendstream\nendobj\n"
      "2  0 obj\n(x)\nendobj\n"
      "3 0 obj << >>\nendobj\n"
      "4 0 obj %c\n[1]\nendobj";
  auto index = scan(text);
  EXPECT_EQ(index.object_header_count, 3u);  // 3 shares its line with its value
  ASSERT_EQ(index.objects.size(), 3u);
  auto first = index.objects.begin();
  // The first object starts at offset 9, right after the 9-byte version line, and its CR LF after
  // obj is a valid header.
  EXPECT_EQ(first->first, 9u);
  EXPECT_TRUE(first->second.header_valid);
  ASSERT_TRUE(first->second.stream);
  const RawStreamLocation& stream = *first->second.stream;
  EXPECT_EQ(text.substr(stream.data_start, 4), "abcd");
  EXPECT_EQ(stream.declared_length, 4u);
  EXPECT_EQ(text.substr(*stream.endstream, 9), "endstream");
  EXPECT_EQ(text.substr(*first->second.endobj, 6), "endobj");
  EXPECT_FALSE(std::next(first)->second.header_valid);  // two spaces
  // The comment after "4 0 obj" does not stop its value from being read.
  EXPECT_TRUE(index.objects.rbegin()->second.value);

  // The orphan stream of object 3 is indexed too, and each stream is keyed
  // by the hash of its raw bytes.
  ASSERT_EQ(index.streams.locations.size(), 1u);
  ASSERT_TRUE(index.streams.ranges[0]);
  EXPECT_EQ(index.streams.by_content_hash(span_of(to_bytes(text))).begin()->first, content_hash(span_of(to_bytes("abcd"))));
  // The hash is XXH64 (seed 0); the stream inspection looks streams up with it.
  EXPECT_EQ(content_hash(span_of(to_bytes(""))), 0xEF46DB3751D8E999ULL);
  EXPECT_EQ(content_hash(span_of(to_bytes("abc"))), 0x44BC2CF5AD770999ULL);
  // Four endobj keywords are recorded, including the last one, which ends the file with no line
  // end after it.
  EXPECT_EQ(index.keyword_positions.endobj.size(), 4u);
  EXPECT_EQ(index.keyword_positions.endstream.size(), 1u);
}

// The declared /Length covers data that itself holds an endstream line, so the scan must take the
// endstream after the declared bytes, the last one in the file, and still index object 2.
TEST(ObjectIndex, EmbeddedEndstreamInsideDeclaredData) {
  std::string data = "inner\nendstream\nmore";
  std::string text = "%PDF-1.4\n1 0 obj\n<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                     "\nendstream\nendobj\n2 0 obj\n3\nendobj\n";
  auto index = scan(text);
  ASSERT_EQ(index.objects.size(), 2u);
  const auto& stream = *index.objects.begin()->second.stream;
  EXPECT_EQ(*stream.endstream, text.rfind("endstream"));
}

// Twenty objects against a limit of 19 fail with TooManyObjects and the count 20, while a limit of
// 20 passes, so the limit is inclusive.
TEST(ObjectIndex, ObjectLimitIsAnError) {
  std::string text = "%PDF-1.4\n";
  for (int i = 1; i <= 20; ++i) text += std::to_string(i) + " 0 obj\n" + std::to_string(i) + "\nendobj\n";
  SafetyLimits limits;
  limits.max_object_count = 19;
  auto bytes = to_bytes(text);
  auto index = scan_raw_index(span_of(bytes), limits);
  ASSERT_FALSE(index);
  EXPECT_EQ(index.error().kind(), PdfErrorKind::TooManyObjects);
  EXPECT_EQ(index.error().value(0), 20u);
  limits.max_object_count = 20;
  EXPECT_TRUE(scan_raw_index(span_of(bytes), limits));
  // The size limit of 10 bytes is exceeded first and reported as InputTooLarge.
  limits.max_input_size = 10;
  EXPECT_EQ(scan_raw_index(span_of(bytes), limits).error().kind(), PdfErrorKind::InputTooLarge);
}

// --------------------------------------------------------------- hostile

TEST(Hostile, InputsEndInFindingsNeverInCrashesOrHangs) {
  // Inputs include an empty file, a bare version prefix, unterminated strings, a subsection
  // claiming 99999999 entries, a /Length far above any integer type, startxref without an offset
  // and a stream keyword ending in CR.
  std::vector<std::string> inputs = {
      "",
      "%PDF-",
      "%PDF-1.4\n1 0 obj\n(unterminated\n2 0 obj\n(also\n",
      "%PDF-1.4\nxref\n0 99999999\ntrailer\n<< /Prev 0 >>\nstartxref\n9\n%%EOF",
      "%PDF-1.4\n1 0 obj\n<< /Length 99999999999999999999 >>\nstream\nabc",
      "startxref\n%%EOF",
      "1 0 obj\nstream\r",
  };
  std::string many_unterminated = "%PDF-1.4\n";
  // 200000 object headers whose values open a hex string that never closes.
  for (int i = 0; i < 200000; ++i) many_unterminated += "1 0 obj\n<\n";
  inputs.push_back(many_unterminated);
  std::string orphans = "%PDF-1.4\n";
  for (int i = 0; i < 200000; ++i) orphans += " stream\nx\nendstream";
  inputs.push_back(orphans);
  std::string deep = "%PDF-1.4\n1 0 obj\n" + std::string(1000000, '[') + "\nendobj\n";
  inputs.push_back(deep);
  // Every prefix of a small but complete file.
  std::string complete = test::minimal_document(1).build();
  // Prefixes taken every 7 bytes, starting with the empty one, cut the file at many different
  // syntax points.
  for (std::size_t n = 0; n < complete.size(); n += 7) inputs.push_back(complete.substr(0, n));

  for (const std::string& text : inputs) {
    auto bytes = to_bytes(text);
    auto index = scan_raw_index(span_of(bytes), SafetyLimits{});
    // The scan must succeed on every one of these; damage is reported as findings later, not as a
    // scan error.
    ASSERT_TRUE(index);
    (void)inspect_header(span_of(bytes), *index);
    auto repaired = repair_for_reader(span_of(bytes));
    // The repair may add at most two bytes to any input.
    EXPECT_LE(repaired.size(), bytes.size() + 2);
    // What the scan keeps grows with the input, never faster: every object
    // header, keyword and stream it records stands on bytes of its own.
    const std::size_t recorded = index->objects.size() + index->keyword_positions.endobj.size() +
                                 index->keyword_positions.endstream.size() + index->streams.locations.size() +
                                 index->revisions.size();
    EXPECT_LE(recorded, bytes.size());
    EXPECT_LE(index->object_header_count, bytes.size());
  }
}

TEST(Hostile, AMillionTinyObjects) {
  std::string text = "%PDF-1.4\n";
  // Each object takes 17 bytes, so about 17 MB are reserved up front to avoid repeated regrowth.
  text.reserve(20000000);
  for (int i = 1; i <= 1000001; ++i) text += "1 0 obj\n0\nendobj\n";
  auto bytes = to_bytes(text);
  auto index = scan_raw_index(span_of(bytes), SafetyLimits{});
  ASSERT_FALSE(index);
  EXPECT_EQ(index.error().kind(), PdfErrorKind::TooManyObjects);
  // Every header uses the number 1, so repeated object numbers still count toward the limit; the
  // error reports 1000001.
  EXPECT_EQ(index.error().value(0), 1000001u);
}

// ---------------------------------------------------------- inspection

// Objects written verbatim, each a complete "N G obj ... endobj" text; the
// cross-reference table points at each object's first digit. `after_eof`
// follows the final %%EOF line.
std::string raw_file(const std::vector<std::string>& objects, const std::string& after_eof = "") {
  std::string text = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (const std::string& object : objects) {
    // The offset is that of the first digit, so object text may start with white space.
    offsets.push_back(text.size() + object.find_first_of("0123456789"));
    text += object;
  }
  std::size_t xref = text.size();
  // The table has one entry more than there are objects, for the free entry 0; /Root assumes the
  // first object is the catalog.
  std::string size = std::to_string(objects.size() + 1);
  text += "xref\n0 " + size + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    text += entry;
  }
  text += "trailer\n<< /Size " + size + " /Root 1 0 R /ID [<01> <01>] >>\nstartxref\n" + std::to_string(xref) +
          "\n%%EOF\n" + after_eof;
  return text;
}

TEST(SyntaxInspection, IndirectObjectSpacing) {
  const std::string catalog = "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  const std::string pages = "<< /Type /Pages /Kids [] /Count 0 >>";
  struct Case {
    std::string object;
    bool invalid;
  };
  // CR LF and CR alone are accepted line ends; double spaces in the header, a value on the header
  // line, white space before or after endobj and a missing endobj each make the syntax invalid.
  const Case cases[] = {
      {"2 0 obj\r\n" + pages + "\nendobj\n", false},
      {"2 0 obj\r" + pages + "\rendobj\r", false},
      {"2  0 obj\n" + pages + "\nendobj\n", true},
      {"2 0  obj\n" + pages + "\nendobj\n", true},
      {"2 0 obj " + pages + "\nendobj\n", true},
      {"2 0 obj\n" + pages + " endobj\n", true},
      {"2 0 obj\n" + pages + "\nendobj \n", true},
      {"2 0 obj\n" + pages + "\n", true},  // no endobj
  };
  for (const Case& c : cases) {
    auto loaded = load(raw_file({catalog, c.object}));
    EXPECT_EQ(loaded.summary.has_invalid_indirect_object_syntax, c.invalid) << c.object;
    // The table that raw_file writes is well formed, so only the object text can raise a finding.
    EXPECT_FALSE(loaded.summary.has_invalid_xref_eol);
    EXPECT_FALSE(loaded.summary.has_invalid_xref_subsection_spacing);
    EXPECT_TRUE(loaded.summary.header.last_trailer_id);
  }
}

TEST(SyntaxInspection, EndobjAsTheLastBytesIsInvalid) {
  // The cross-reference section comes first and the file ends right after
  // the keyword of the last object.
  std::string text = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
  std::size_t xref = text.size();
  // Object 2 is placed 123 bytes after the start of the table; the assertion checks the table fits
  // before that, and padding with newlines makes the entry point exactly at "2 0 obj".
  std::size_t object_2 = xref + 123;
  char entries[64];
  std::snprintf(entries, sizeof entries, "0000000015 00000 n \n%010zu 00000 n \n", object_2);
  text += std::string("xref\n0 3\n0000000000 65535 f \n") + entries +
          "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  ASSERT_LE(text.size(), object_2);
  text.resize(object_2, '\n');
  text += "2 0 obj\n(x)\nendobj";
  auto loaded = load(text);
  EXPECT_TRUE(loaded.summary.has_invalid_indirect_object_syntax);
  // The object after %%EOF also counts as post-EOF data.
  EXPECT_TRUE(loaded.summary.header.has_post_eof_data);
}

TEST(SyntaxInspection, WalksValuesHexStringsAndStreams) {
  auto builder = test::minimal_document(1);
  // The builder numbers this dictionary 4 and the stream 5, as the expected ids below show: <414>
  // has an odd digit count, <4G> holds a non-hex byte and 3000000000 is listed as out of range.
  builder.add("<< /A <414> /B <4G> /N 3000000000 >>");
  builder.add_stream("/Type /XObject", "data");
  auto loaded = load(builder.build());
  EXPECT_TRUE(loaded.summary.has_odd_hex_string);
  EXPECT_TRUE(loaded.summary.has_non_hex_character);
  EXPECT_EQ(loaded.summary.object_limits.out_of_range_integers, (std::vector<PdfObjectId>{{4, 0}}));
  ASSERT_EQ(loaded.summary.raw_stream_locations.size(), 1u);
  EXPECT_EQ(loaded.summary.raw_stream_locations.begin()->first, (PdfObjectId{5, 0}));
  // The repaired copy lets the reader read the string that holds a non-hex
  // byte instead of dropping the dictionary.
  auto object = loaded.document.object({4, 0});
  ASSERT_TRUE(object);
  EXPECT_EQ(object->get("B")->string_bytes(), "\x40");
  // The reader still reads the out-of-range integer at full value.
  EXPECT_EQ(object->get("N")->integer_value(), 3000000000);
}

// ------------------------------------------------------------------ repair

TEST(Repair, ReaderLoadsWhatTheRulesReport) {
  auto base = test::minimal_document(1);
  struct Case {
    std::string name;
    std::function<std::string(std::string)> damage;
    bool needs_repair;
  };
  // `needs_repair` says whether loading without the reader's recovery fails to give page 3 a
  // /Type; where it is false the damage is one the plain reader already copes with, and the
  // repaired copy must load in every case.
  const std::vector<Case> cases = {
      {"junk before the header, offsets counted from the header",
       [](std::string t) { return "JUNK" + t; }, false},
      {"junk before the header, offsets counted from the start of the file", nullptr, true},
      {"header without major digit", [](std::string t) {
         // Index 5 is the byte right after "%PDF-", so the major version digit is replaced.
         t[5] = 'x';
         return t;
       }, false},
      {"startxref without white space",
       [](std::string t) { return t.replace(t.rfind("startxref\n"), 10, "startxref"); }, true},
      {"two spaces at xref entry ends",
       [](std::string t) {
         // Turns " n \n" into " n   ", keeping each entry 20 bytes; the search resumes at the
         // changed entry, which no longer matches.
         for (std::size_t at = t.find(" n \n"); at != std::string::npos; at = t.find(" n \n", at)) t.replace(at + 2, 2, "  ");
         return t;
       }, true},
      {"comma in subsection header",
       [](std::string t) {
         // Offset 6 from the keyword is the space between the first object number and the entry
         // count.
         t[t.find("xref\n0 ") + 6] = ',';
         return t;
       }, true},
      {"entry offsets one byte late",
       [](std::string t) {
         // The keyword line and "0 4" line take 9 bytes and the free entry 20 more, so the loop
         // changes the three in-use entries, each 20 bytes apart, adding one to their offsets.
         std::size_t at = t.find("xref\n0 4\n") + 9 + 20;
         for (int i = 0; i < 3; ++i, at += 20) {
           long v = std::stol(t.substr(at, 10)) + 1;
           char digits[24];
           std::snprintf(digits, sizeof digits, "%010ld", v);
           t.replace(at, 10, digits);
         }
         return t;
       }, true},
  };
  // Putting the junk into the builder's header makes its offsets count the junk, so they are
  // measured from the start of the file instead of from %PDF-.
  auto absolute = base;
  absolute.header = "JUNK" + absolute.header;
  for (const Case& c : cases) {
    // The case with no damage function uses that copy instead of the base file.
    std::string text = c.damage ? c.damage(base.build()) : absolute.build();
    auto input = to_bytes(text);
    // Without the repair and without the reader's own recovery, these
    // files do not load (or lose their objects).
    auto plain = reader::Document::load(std::vector<std::uint8_t>(input), reader::LoadOptions{false});
    // Loading counts only if page object 3 exists and still has its /Type.
    bool plain_ok = plain && plain->object({3, 0}) && plain->object({3, 0})->get("Type");
    EXPECT_EQ(plain_ok, !c.needs_repair) << c.name;
    auto repaired = repair_for_reader(span_of(input));
    auto document = reader::Document::load(std::move(repaired), reader::LoadOptions{false});
    ASSERT_TRUE(document) << c.name << ": " << document.error().message;
    auto page = document->object({3, 0});
    ASSERT_TRUE(page) << c.name;
    EXPECT_TRUE(page->get("Type") && page->get("Type")->is_name("Page")) << c.name;
  }
}

// Angle brackets inside a literal string, a non-hex <XY> in stream data and a comment in that data
// must not be touched, so the repair returns the input byte for byte.
TEST(Repair, LeavesCleanFilesAndStreamDataAlone) {
  auto builder = test::minimal_document(1);
  builder.add("<< /S (a <b> c) >>");
  builder.add_stream("", "q <XY> Tj % <ZZ>\n");
  std::string text = builder.build();
  auto input = to_bytes(text);
  EXPECT_EQ(repair_for_reader(span_of(input)), input);
}

}  // namespace
}  // namespace vellox::syntax
