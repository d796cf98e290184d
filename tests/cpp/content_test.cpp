/*
 * Tests the content-stream tokenizer and its decoding helpers, then the content executor run over
 * small generated documents. The tokenizer tests call ContentTokenizer and the free functions of
 * content_support directly. The executor tests describe a document with Fixture, turn it into
 * bytes, prepare it with prepare_for_validation_with_font_summary, and run
 * content_support::inspect under a chosen profile and SafetyLimits. Execution keeps the input and
 * the preparation alive beside the summary. ok() returns the summary, or an empty one after
 * recording a failure, so later assertions never read an error.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/content/content.hpp"
#include "vellox_validation/content/tokenizer.hpp"
#include "vellox_validation/model/model.hpp"

namespace vellox {
namespace {

using content_support::ContentToken;
using content_support::ContentTokenizer;
using content_support::ContentTokenKind;

// ------------------------------------------------------------ tokenizer

std::vector<std::pair<ContentTokenKind, std::string>> tokens_of(std::string_view bytes) {
  // After each bare ID, the data up to EI is skipped, so image bytes never become tokens.
  std::vector<std::pair<ContentTokenKind, std::string>> out;
  ContentTokenizer tokenizer(bytes);
  for (ContentToken t = tokenizer.next(); t.kind != ContentTokenKind::End; t = tokenizer.next()) {
    out.emplace_back(t.kind, std::string(t.text));
    if (t.kind == ContentTokenKind::Bare && t.text == "ID") tokenizer.skip_inline_image_data();
  }
  return out;
}

TEST(ContentTokenizer, SplitsTokensWithoutLosingBytes) {
  using K = ContentTokenKind;
  // In token text, names keep their #xx escapes and literal strings their backslashes and nested
  // parentheses. The comment ends at the carriage return, and hex strings lose their angle
  // brackets but keep inner white space.
  auto tokens = tokens_of("/F#201 12 Tf%comment\r(a(b)\\)c)Tj<41 42>[1 -2.5]<</MCID 3>>BDC{}");
  std::vector<std::pair<K, std::string>> expected = {
      {K::Name, "F#201"},          {K::Bare, "12"},       {K::Bare, "Tf"},          {K::LiteralString, "a(b)\\)c"},
      {K::Bare, "Tj"},             {K::HexString, "41 42"}, {K::OpenArray, "["},     {K::Bare, "1"},
      {K::Bare, "-2.5"},           {K::CloseArray, "]"},  {K::OpenDictionary, "<<"}, {K::Name, "MCID"},
      {K::Bare, "3"},              {K::CloseDictionary, ">>"}, {K::Bare, "BDC"},     {K::Brace, "{"},
      {K::Brace, "}"}};
  EXPECT_EQ(tokens, expected);
  // #20 decodes to a space, while the invalid #zz stays as written.
  EXPECT_EQ(content_support::decode_pdf_name("F#201#zz"), "F 1#zz");
}

TEST(ContentTokenizer, InlineImageDataIsSkippedUpToAWhiteSpaceDelimitedEI) {
  using K = ContentTokenKind;
  // "EI" inside the data is not the end unless white space precedes it and
  // white space, a delimiter or the end follows it.
  auto tokens = tokens_of("BI /W 1 ID \x01 EIx xEI EI Q");
  ASSERT_EQ(tokens.size(), 5u);
  EXPECT_EQ(tokens[3], std::make_pair(K::Bare, std::string("ID")));
  EXPECT_EQ(tokens[4], std::make_pair(K::Bare, std::string("Q")));
  // Without an EI the data runs to the end.
  EXPECT_EQ(tokens_of("BI ID (((").size(), 2u);
}

TEST(ContentTokenizer, LiteralAndHexStringsDecode) {
  struct Case {
    std::string raw;
    std::string decoded;
  } cases[] = {{"a\\nb", "a\nb"}, {"\\101\\7x", "A\x07x"}, {"a\\\nb", "ab"}, {"a\r\nb", "a\nb"}, {"\\(\\)\\\\", "()\\"},
                {"plain text", "plain text"}, {"ends with\\", "ends with"}, {"\r", "\n"}};
  // Octal \101 gives A and \7 a bell byte. A backslash before a newline is dropped, CR LF and a
  // lone CR become LF, and a trailing lone backslash is dropped. Output is appended after the
  // existing ^.
  for (const Case& c : cases) {
    std::string out = "^";
    content_support::decode_literal_string(c.raw, out);
    EXPECT_EQ(out, "^" + c.decoded) << c.raw;
  }
  // Pairs of digits, white space between them or inside a pair, odd and
  // foreign digits; what was in the output before stays.
  const Case hex_cases[] = {{"48 6 9 7", "Hip"}, {"486970", "Hip"}, {"4869 70", "Hip"}, {"48697", "Hip"},
                            {"4G869", "Hi"}, {"", ""},  {"4", "@"}, {"6a6B", "jk"}};
  // White space is ignored anywhere. A final odd digit is padded with 0, so 4 gives 0x40, @, and
  // 48697 ends in p. The non-hex G is skipped, and only strings containing G report
  // has_non_hex_character.
  for (const Case& c : hex_cases) {
    std::string out = "^";
    content_support::decode_hex_string(c.raw, out);
    EXPECT_EQ(out, "^" + c.decoded) << c.raw;
    const auto shape = content_support::hex_string_shape(c.raw);
    EXPECT_EQ(shape.has_non_hex_character, c.raw.find('G') != std::string::npos) << c.raw;
  }
  // Digits are counted without white space: five here.
  EXPECT_EQ(content_support::hex_string_shape("4 8 6\n9 7").digits, 5u);
}

TEST(ContentTokenizer, Balance) {
  struct Case {
    const char* bytes;
    bool balanced;
  } cases[] = {{"", true},
               {"[1 2] TJ << /A [1] >> BDC EMC", true},
               {"(unclosed", false},
               {"<4142", false},
               {"[1 2 TJ", false},
               {"] q", false},
               {">> q", false},
               {"% [ only a comment\nq", true},
               {"BI /W 1 ID [[[ EI Q", true},
               {"99999999999999999999 w", false},
               {"-9223372036854775809 w", false},
               {"0000000000000000000000001 w", true},
               {"(a) ) Tj", false}};
  // A stream is unbalanced with an unclosed string or array, a closer with no opener, or an
  // integer beyond int64 either way. Brackets inside a comment or inline image data do not count,
  // and leading zeros alone never make a number overflow.
  for (const Case& c : cases) EXPECT_EQ(content_support::content_syntax_is_balanced(c.bytes), c.balanced) << c.bytes;
}

TEST(ContentTokenizer, Numbers) {
  // INT64_MIN itself fits. One more than INT64_MAX still parses but sets overflow.
  auto integer = content_support::parse_content_number("-9223372036854775808");
  ASSERT_TRUE(integer);
  EXPECT_FALSE(integer->overflow);
  EXPECT_EQ(integer->integer, INT64_MIN);
  EXPECT_TRUE(content_support::parse_content_number("9223372036854775808")->overflow);
  EXPECT_DOUBLE_EQ(content_support::parse_content_number("-.5")->value(), -0.5);
  // Two decimal points, or a bare sign, is not a number.
  EXPECT_FALSE(content_support::parse_content_number("1.2.3"));
  EXPECT_FALSE(content_support::parse_content_number("-"));
  // Reals read exactly as strtod reads them, bit for bit, whether or not
  // they take the short path for few digits.
  for (const char* text : {"0.1", "-.5", "3.14159", "-0.0", "5.", "0.000123", "123456789012345.6",
                           "1234567890.12345", "0.0000000000000000000000001", "000000000000000000012.5",
                           "9007199254740993.0", "-32767.99999", "1.175494351"}) {
    // Comparing bytes rather than values also catches the sign of -0.0 and rounding, as for
    // 9007199254740993.0, which lies halfway between two doubles.
    auto number = content_support::parse_content_number(text);
    ASSERT_TRUE(number && !number->is_integer) << text;
    const double expected = std::strtod(text, nullptr);
    EXPECT_EQ(std::memcmp(&number->real, &expected, sizeof expected), 0) << text;
  }
}

// ------------------------------------------------------------ executor

// A document of `pages` pages sharing nothing: each page gets `resources`
// and a content stream with `content`. Further objects are appended after
// them and numbered from 3 + 2 * pages.
struct Fixture {
  // A direct dictionary copied into every page, so pages never share a resources object.
  std::string resources = "<< >>";
  std::string content;
  // Extra entries appended to each page dictionary, such as /Annots.
  std::string page_extra;
  // The page's /Contents entry, when not its own single stream.
  std::string contents;
  // Objects added after the pages, numbered from first_extra(), which is 5 for one page.
  std::vector<std::string> objects;
  int pages = 1;

  std::vector<std::uint8_t> bytes() const {
    test::PdfBuilder b;
    b.add("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    // Page i is object 3 + 2i and its content stream 4 + 2i, matching the order of adds below.
    for (int i = 0; i < pages; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
    b.add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (int i = 0; i < pages; ++i) {
      b.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources " + resources + " /Contents " +
            (contents.empty() ? std::to_string(4 + 2 * i) + " 0 R " : contents + " ") + page_extra + " >>");
      b.add_stream("", content);
    }
    for (const std::string& object : objects) b.add(object);
    return b.bytes();
  }
  int first_extra() const { return 3 + 2 * pages; }
};

std::string stream(std::string entries, std::string data) {
  // Builds the text of a stream object for Fixture::objects, with /Length set to the data size.
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Keeps the document alive while the summary's objects are looked at.
struct Execution {
  std::vector<std::uint8_t> input;
  std::unique_ptr<ValidationPreparation> preparation;
  // Starts as an empty success, so a failed preparation still leaves a readable summary.
  Result<ContentExecutionSummary> summary = ContentExecutionSummary{};
};

std::unique_ptr<Execution> execute(const Fixture& fixture, ValidationProfile::Value profile = ValidationProfile::PdfA1b,
                                   const SafetyLimits& limits = SafetyLimits(),
                                   const content_support::TaggedTextLanguage& tagged = {}) {
  auto run = std::make_unique<Execution>();
  run->input = fixture.bytes();
  // On failure the test is marked failed but still gets the run with its empty summary.
  auto prepared = prepare_for_validation_with_font_summary(run->input, limits);
  if (!prepared) {
    ADD_FAILURE() << prepared.error().to_string();
    return run;
  }
  run->preparation = std::make_unique<ValidationPreparation>(std::move(*prepared));
  RunState state{limits};
  InspectionContext context{*run->preparation, limits, ValidationProfile(profile), state};
  run->summary = content_support::inspect(context, tagged);
  return run;
}

const ContentExecutionSummary& ok(const std::unique_ptr<Execution>& run) {
  EXPECT_TRUE(run->summary) << run->summary.error().to_string();
  // Returned when the run failed, so callers can keep reading fields after the reported failure.
  static const ContentExecutionSummary empty;
  return run->summary ? *run->summary : empty;
}

TEST(ContentExecution, FontsRunsAndRenderingModes) {
  Fixture f;
  f.resources = "<< /Font << /F1 5 0 R /F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  f.objects = {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"};
  // F1 is object 5. 3 Tr makes c and d invisible and 0 Tr restores visible text. ' shows e and "
  // shows <66>, that is f. /Missing is not a font resource, so x belongs to no recorded font.
  f.content =
      "BT /F1 12 Tf (ab) Tj 3 Tr [(c) -5 (d)] TJ 0 Tr /F2 9 Tf (e) ' 1 2 <66> \" /Missing 9 Tf (x) Tj ET";
  auto run = execute(f);
  const auto& s = ok(run);
  ASSERT_EQ(s.fonts.size(), 2u);
  EXPECT_EQ(s.fonts[0].key, ResourceKey::indirect({5, 0}));
  EXPECT_EQ(s.fonts[0].description, "page 1/Font /F1");
  EXPECT_EQ(s.fonts[0].shown_bytes, "ab");  // "cd" was shown in mode 3
  ASSERT_EQ(s.fonts[0].text_runs.size(), 1u);
  // The text run includes the invisible bytes that shown_bytes leaves out.
  EXPECT_EQ(s.fonts[0].text_runs[0].shown_bytes, "abcd");
  EXPECT_EQ(s.fonts[0].text_runs[0].page_object_id, (PdfObjectId{3, 0}));
  EXPECT_FALSE(s.fonts[1].key.is_indirect());
  EXPECT_EQ(s.fonts[1].shown_bytes, "ef");
  // Text was filled with the initial colour, which is DeviceGray because no colour space was set.
  EXPECT_TRUE(s.uses_default_gray);
}

TEST(ContentExecution, DirectResourcesOfTwoPagesAreTwoResources) {
  Fixture f;
  f.pages = 2;
  f.resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  f.content = "BT /F1 12 Tf (a) Tj ET";
  auto run = execute(f);
  // Each page's identical direct dictionary counts as a font resource of its own.
  EXPECT_EQ(ok(run).fonts.size(), 2u);
}

TEST(ContentExecution, GraphicsStateNestingAndItsBound) {
  Fixture f;
    // Twenty-eight levels pass. q Q q then reaches 29 twice, yet the page gives one finding.
    for (int i = 0; i < 28; ++i) f.content += "q ";
  EXPECT_TRUE(ok(execute(f)).excessive_graphics_state_nesting.empty());
  f.content += "q Q q";
  auto run = execute(f);
  ASSERT_EQ(ok(run).excessive_graphics_state_nesting.size(), 1u);
  EXPECT_EQ(ok(run).excessive_graphics_state_nesting[0].description, "page 1 reaches graphics-state nesting depth 29");

  // Three hundred levels pass the hard nesting bound and end the run with an error instead of a
  // finding.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "q\n";
  f.content = deep;
  auto too_deep = execute(f);
  ASSERT_FALSE(too_deep->summary);
  EXPECT_EQ(too_deep->summary.error().kind(), PdfErrorKind::ReferenceDepth);
}

TEST(ContentExecution, UnbalancedStreamRecordsNothingButItsInlineImages) {
  Fixture f;
  f.resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  // The final array never closes, so nothing is recorded for fonts or colour spaces. The inline
  // image before it is still seen with its /LZW filter.
  f.content = "BI /F /LZW /W 1 ID x EI /F1 12 Tf (a) Tj /DeviceRGB cs [1 2";
  auto run = execute(f);
  const auto& s = ok(run);
  EXPECT_TRUE(s.fonts.empty());
  EXPECT_TRUE(s.selected_color_spaces.empty());
  EXPECT_EQ(s.inline_image_lzw_context, "page 1/inline image");
}

TEST(ContentExecution, InlineImagesOnlyTheFirstContextIsKept) {
  Fixture f;
  f.resources = "<< /XObject << /Fm 5 0 R >> >>";
  // The form's first image uses /AHx then /LZW, asks for interpolation and names a bogus intent.
  // Its second image uses /JBIG2Decode.
  f.objects = {stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1]",
                      "BI /F [/AHx /LZW] /I true /Intent /Bogus ID 0 EI BI /F /JBIG2Decode ID x EI")};
  // The page's own image comes first and raises none of these, so every context recorded is the
  // form's. Its abbreviated /RGB is selected as DeviceRGB.
  f.content = "BI /CS /RGB /W 1 /H 1 /BPC 8 ID abc EI /Fm Do";
  auto run = execute(f);
  const auto& s = ok(run);
  EXPECT_EQ(s.inline_image_lzw_context, "page 1/XObject /Fm/inline image");
  EXPECT_EQ(s.inline_image_interpolate_context, "page 1/XObject /Fm/inline image");
  EXPECT_EQ(s.inline_image_invalid_filter_context, "page 1/XObject /Fm/inline image");
  EXPECT_EQ(s.invalid_rendering_intents.at("Bogus"), "page 1/XObject /Fm/inline image");
  ASSERT_EQ(s.selected_color_spaces.size(), 1u);
  EXPECT_EQ(s.selected_color_spaces[0].value.name(), "DeviceRGB");
}

TEST(ContentExecution, FormsDrawingThemselvesRunOnceAndCountReferences) {
  Fixture f;
  f.resources = "<< /XObject << /Fm 5 0 R >> >>";
  // Form 5 lists itself as /Me in its own resources.
  f.objects = {stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Me 5 0 R >> >>",
                      "/Me Do /Me Do")};
  f.content = "/Fm Do /Fm Do";
  auto run = execute(f);
  const auto& s = ok(run);
  // Two invocations from the page, each trying itself twice.
  EXPECT_EQ(s.form_xobjects.at({5, 0}).references, 6u);
  EXPECT_EQ(s.xobjects.at(ResourceKey::indirect({5, 0})).occurrences, 6u);
}

TEST(ContentExecution, DeepFormChainsAndTheInvocationBound) {
  Fixture f;
  f.resources = "<< /XObject << /X 5 0 R >> >>";
  f.content = "/X Do";
  const int depth = 400;
  // Object 5 + i calls object 6 + i, making a chain 400 forms deep that ends the run with a depth
  // error.
  for (int i = 0; i < depth; ++i) {
    std::string next = std::to_string(6 + i);
    f.objects.push_back(stream("/Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /X " + next + " 0 R >> >>",
                               "/X Do"));
  }
  auto run = execute(f);
  ASSERT_FALSE(run->summary);
  EXPECT_EQ(run->summary.error().kind(), PdfErrorKind::ReferenceDepth);

  // A form painted many times runs into the invocation bound.
  Fixture wide;
  wide.resources = "<< /XObject << /X 5 0 R >> >>";
  wide.objects = {stream("/Subtype /Form /BBox [0 0 1 1]", "0 g")};
  wide.content = "/X Do /X Do /X Do";
  SafetyLimits limits;
  // Two invocations are allowed, so the third /X Do exceeds the bound.
  limits.max_form_invocations = 2;
  auto limited = execute(wide, ValidationProfile::PdfA1b, limits);
  ASSERT_FALSE(limited->summary);
  EXPECT_EQ(limited->summary.error().kind(), PdfErrorKind::FormInvocationLimit);
}

TEST(ContentExecution, ExecutedBytesAreChargedPerExecution) {
  Fixture f;
  f.pages = 4;
  // With four pages, the form becomes object 11.
  f.resources = "<< /XObject << /X 11 0 R >> >>";
  f.objects = {stream("/Subtype /Form /BBox [0 0 1 1]", std::string(1000, ' '))};
  f.content = "/X Do";
  SafetyLimits limits;
  // Each page runs the 1000-byte form again: 4 × (1000 + 5) is 4020 bytes against 3500. Charging
  // the shared form once would total only 1020.
  limits.max_total_decoded_content_size = 3500;
  auto run = execute(f, ValidationProfile::PdfA1b, limits);
  ASSERT_FALSE(run->summary);
  EXPECT_EQ(run->summary.error().kind(), PdfErrorKind::TotalContentDecodeLimit);
}

TEST(ContentExecution, ImageMaskCyclesEnd) {
  Fixture f;
  f.resources = "<< /XObject << /Im 5 0 R >> >>";
  // Images 5 and 6 name each other as /SMask.
  f.objects = {stream("/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /SMask 6 0 R", "x"),
               stream("/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /SMask 5 0 R", "x")};
  f.content = "/Im Do";
  auto run = execute(f);
  const auto& s = ok(run);
  // Painting 5 marks it painted and reaches 6 as its soft mask, and the cycle back to 5 stops
  // there.
  EXPECT_TRUE(s.xobjects.at(ResourceKey::indirect({5, 0})).painted);
  EXPECT_TRUE(s.xobjects.at(ResourceKey::indirect({6, 0})).soft_mask);
}

TEST(ContentExecution, ColourSpacesDefaultsAndCycles) {
  Fixture f;
  f.resources =
      "<< /ColorSpace << /CS0 [/Indexed 5 0 R 1 <0000>] /CS1 [/ICCBased 6 0 R] /DefaultGray /CalGray0 "
      "/CalGray0 [/CalGray << /WhitePoint [1 1 1] >>] >> >>";
  f.objects = {"[/Indexed 5 0 R 1 <00>]", stream("/N 4", "icc")};
  // 0 g paints in DeviceGray, which DefaultGray replaces. /CS1 CS selects the four-component ICC
  // stream, object 6.
  f.content = "/CS0 cs 0 g 0 0 1 1 re f /CS1 CS S";
  auto run = execute(f);
  const auto& s = ok(run);
  // DefaultGray replaces DeviceGray, so nothing is painted with plain gray.
  EXPECT_FALSE(s.uses_default_gray);
  std::vector<std::string> contexts;
  for (const auto& selected : s.selected_color_spaces) contexts.push_back(selected.context);
  // Both the default space and CS1 are recorded with their contexts.
  EXPECT_NE(std::find(contexts.begin(), contexts.end(), "page 1/DefaultGray"), contexts.end());
  EXPECT_NE(std::find(contexts.begin(), contexts.end(), "page 1/CS1"), contexts.end());
}

TEST(ContentExecution, IccCmykOverprintAndTransparency) {
  Fixture f;
  f.resources =
      "<< /ColorSpace << /CS1 [/ICCBased 5 0 R] >> /ExtGState << /G0 << /OP true /OPM 1 >> /G1 << /ca 0.5 >> >> >>";
  f.objects = {stream("/N 4", "icc")};
  // G0 turns on overprint with mode 1 while ICC CMYK is the stroke space, so the two S operators
  // give two findings. G1's fill alpha still marks page 1 as having transparency, though it comes
  // after the painting.
  f.content = "/CS1 CS /G0 gs 0 0 1 1 re S S /G1 gs";
  auto run = execute(f);
  const auto& s = ok(run);
  EXPECT_EQ(s.icc_cmyk_overprint.size(), 2u);
  EXPECT_EQ(s.icc_cmyk_overprint.first().description,
            "page 1 paints ICCBased CMYK with overprint mode 1 and enabled overprinting");
  // Both graphics-state dictionaries are recorded.
  EXPECT_EQ(s.extgstates.size(), 2u);
  EXPECT_TRUE(s.pages_with_transparency.contains(1));
}

TEST(ContentExecution, PdfUaTaggingAndLanguage) {
  Fixture f;
  f.resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  f.content =
      "BT /F1 9 Tf (untagged) Tj "
      "/P <</MCID 0>> BDC (covered) Tj EMC "
      "/P <</MCID 1>> BDC (no language) Tj /Artifact BMC EMC EMC "
      "/Artifact BMC (art) Tj /Span <</MCID 2 /ActualText (x)>> BDC EMC EMC "
      "/Span <</Lang (en-US) /MCID 3>> BDC (local) Tj EMC "
      "/Span <</Lang (12) /MCID 4>> BDC EMC ET 0 0 1 1 re f";
  // Only MCID 0 of page object 3 is given a language. MCID 1 is tagged but has none; MCID 2 sits
  // inside an artifact and has /ActualText without a language. MCID 3 has its own /Lang, and MCID
  // 4 has the invalid /Lang (12).
  content_support::TaggedTextLanguage tagged{{PdfObjectId{3, 0}, 0}};
  auto run = execute(f, ValidationProfile::PdfUa1, SafetyLimits(), tagged);
  const auto& s = ok(run);
  // "untagged" and the final path.
  EXPECT_EQ(s.untagged_content.size(), 2u);
  EXPECT_EQ(s.untagged_content.first().description,
            "page 1 contains text that is neither /Artifact nor tagged real content");
  // Not uniform, because the text and the path give different findings.
  EXPECT_FALSE(s.untagged_content.uniform());
  // "untagged", "no language" and "art" have no language.
  EXPECT_EQ(s.text_language_failures.size(), 3u);
  // The empty /Artifact BMC inside MCID 1 is an artifact within tagged content. The Span with MCID
  // 2 inside /Artifact is tagged content within an artifact.
  EXPECT_EQ(s.artifacts_inside_tagged_content.size(), 1u);
  EXPECT_EQ(s.tagged_content_inside_artifacts.size(), 1u);
  EXPECT_EQ(s.span_actual_text_language_failures.size(), 1u);
  EXPECT_EQ(s.language_failures_pdfua1.size(), 1u);
  // Five runs: untagged, covered, no language, art and local; the second carries MCID 0.
  EXPECT_EQ(s.fonts[0].text_runs.size(), 5u);
  EXPECT_EQ(s.fonts[0].text_runs[1].marked_content_id, 0);

  // A PDF/A run records no PDF/UA tagging findings.
  auto pdfa = execute(f, ValidationProfile::PdfA1b);
  EXPECT_TRUE(ok(pdfa).untagged_content.empty());
  EXPECT_TRUE(ok(pdfa).text_language_failures.empty());
}

// A /Contents array is one stream: a split inside a TJ array and inside a
// marked-content sequence leaves the text tagged.
TEST(ContentExecution, ContentsArrayIsOneStream) {
  Fixture f;
  f.resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  // The first stream opens the marked content, the text object and the TJ array, and object 5
  // closes them.
  f.content = "/P <</MCID 0>> BDC BT /F1 9 Tf [(a)";
  // Object 4 is the first stream and object 5 the second.
  f.contents = "[4 0 R 5 0 R]";
  f.objects = {stream("", "] TJ (b) Tj ET EMC")};
  content_support::TaggedTextLanguage tagged{{PdfObjectId{3, 0}, 0}};
  auto run = execute(f, ValidationProfile::PdfUa1, SafetyLimits(), tagged);
  const auto& s = ok(run);
  EXPECT_TRUE(s.untagged_content.empty());
  EXPECT_TRUE(s.text_language_failures.empty());
  ASSERT_EQ(s.fonts.size(), 1u);
  EXPECT_EQ(s.fonts[0].shown_bytes, "ab");
  for (const auto& text_run : s.fonts[0].text_runs) EXPECT_EQ(text_run.marked_content_id, 0);
}

TEST(ContentExecution, MarkedContentNestingIsBounded) {
  Fixture f;
  // Three hundred open BMC levels end in a depth error.
  for (int i = 0; i < 300; ++i) f.content += "/P BMC ";
  auto run = execute(f);
  ASSERT_FALSE(run->summary);
  EXPECT_EQ(run->summary.error().kind(), PdfErrorKind::ReferenceDepth);
  // Unbalanced EMC never goes below empty.
  f.content = "EMC EMC /P BMC EMC EMC";
  EXPECT_TRUE(execute(f)->summary);
}

TEST(ContentExecution, Type3GlyphsRunOncePerGlyphAndMayShowThemselves) {
  Fixture f;
  f.resources = "<< /Font << /T3 5 0 R >> >>";
  // The Type3 font lists itself in its own /Resources. Glyph a's procedure, object 6, shows a with
  // the same font and selects /Cs under d1.
  f.objects = {
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /CharProcs << /a 6 0 R >> "
      "/Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1] "
      "/Resources << /Font << /T3 5 0 R >> /ColorSpace << /Cs [/CalRGB << /WhitePoint [1 1 1] >>] >> >> >>",
      stream("", "1 0 0 0 1 1 d1 /Cs cs BT /T3 1 Tf (a) Tj ET")};
  // The page shows a four times and the glyph shows it once more while running only once, so the
  // shown bytes total five.
  f.content = "BT /T3 1 Tf (aaa) Tj (a) Tj ET";
  auto run = execute(f);
  const auto& s = ok(run);
  ASSERT_EQ(s.fonts.size(), 1u);
  // A d1 glyph ignores colour operators.
  EXPECT_TRUE(s.selected_color_spaces.empty());
  EXPECT_EQ(s.fonts[0].shown_bytes, "aaaaa");
}

TEST(ContentExecution, Type3GlyphsOfBytesFirstShownLater) {
  Fixture f;
  f.resources = "<< /Font << /T3 5 0 R >> >>";
  // Glyph a, object 6, is d0 without colour. Glyph b, object 7, is d0 and selects /Cs.
  f.objects = {
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /CharProcs << /a 6 0 R /b 7 0 R >> "
      "/Encoding << /Differences [97 /a /b] >> /FirstChar 97 /LastChar 98 /Widths [1 1] "
      "/Resources << /ColorSpace << /Cs [/CalRGB << /WhitePoint [1 1 1] >>] >> >> >>",
      stream("", "1 0 d0"), stream("", "1 0 d0 /Cs cs")};
  // The font's encoding is read at the first Tj; the glyph of b still runs
  // when b first appears in a later one.
  f.content = "BT /T3 1 Tf (a) Tj (aa) Tj [(a) 5 (ab)] TJ ET";
  auto run = execute(f);
  const auto& s = ok(run);
  // Only glyph b selects a colour space, and b is first shown inside the TJ.
  EXPECT_EQ(s.selected_color_spaces.size(), 1u);
}

// Numbers at the edges of the ranges, where a quick look at the digits must
// agree with the value.
TEST(ContentExecution, NumbersAtTheRangeEdges) {
  struct Case {
    std::string number;
    std::size_t integers, reals, underflows;
  };
  const std::string zeros36(36, '0');
  // Integers from -2147483648 to 2147483647 pass. Reals within ±32767 pass, while 32767.5,
  // -32768.0 and 00032768. fail, and leading zeros never change the verdict. 1e-37 passes, 1e-38
  // is a PDF/A-2 underflow, and zero written with many zeros is not.
  const Case cases[] = {
      {"2147483647", 0, 0, 0},           {"-2147483648", 0, 0, 0},
      {"2147483648", 1, 0, 0},           {"-2147483649", 1, 0, 0},
      {"0000000000002147483648", 1, 0, 0}, {"0000000000000000000007", 0, 0, 0},
      {"999999999", 0, 0, 0},            {"32767.0", 0, 0, 0},
      {"-32767", 0, 0, 0},               {"32767.5", 0, 1, 0},
      {"-32768.0", 0, 1, 0},             {"09999.99", 0, 0, 0},
      {"00032768.", 0, 1, 0},            {"." + zeros36 + "1", 0, 0, 0},  // 1e-37
      {"." + zeros36 + "01", 0, 0, 1},   {"0." + zeros36 + "00", 0, 0, 0},
      {"+.5", 0, 0, 0},                  {"-" + zeros36 + "0.5", 0, 0, 0},
  };
  for (const Case& c : cases) {
    Fixture f;
    // w takes one operand, so each number is read exactly once.
    f.content = c.number + " w";
    auto run = execute(f);
    const auto& s = ok(run);
    EXPECT_EQ(s.out_of_range_integers.size(), c.integers) << c.number;
    EXPECT_EQ(s.out_of_range_reals.size(), c.reals) << c.number;
    EXPECT_EQ(s.underflow_reals_pdfa_2.size(), c.underflows) << c.number;
  }
}

TEST(ContentExecution, ContentLimitsAndInheritedResources) {
  Fixture f;
  f.resources = "<< /XObject << /Fm 5 0 R >> /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /A >> >> >>";
  f.objects = {stream("/Subtype /Form /BBox [0 0 1 1]", "BT /F1 1 Tf ET")};
  // The content holds an out-of-range integer, a real beyond range, a 1e-40 underflow and a
  // 130-byte name. It also holds the odd-length <414> and the non-hex <4G>. The form then uses /F1
  // from the page's resources without resources of its own.
  f.content = "3000000000 w 40000.5 w 0.0000000000000000000000000000000000000001 w /" + std::string(130, 'n') +
              " gs <414> Tj <4G> Tj /Fm Do";
  auto run = execute(f);
  const auto& s = ok(run);
  EXPECT_EQ(s.out_of_range_integers.first().description,
            "page 1 contains integer value 3000000000 outside the PDF/A range");
  // The finding points at the content stream, object 4.
  EXPECT_EQ(s.out_of_range_integers.first().object_id, (PdfObjectId{4, 0}));
  EXPECT_EQ(s.out_of_range_reals.size(), 1u);
  EXPECT_EQ(s.underflow_reals_pdfa_2.size(), 1u);
  EXPECT_EQ(s.overlong_names.first().description, "page 1 contains a name of 130 bytes, exceeding the 127-byte limit");
  EXPECT_TRUE(s.has_odd_hex_string);
  EXPECT_TRUE(s.has_non_hex_character);
  ASSERT_EQ(s.inherited_resources.size(), 1u);
  EXPECT_EQ(s.inherited_resources[0].description, "page 1/XObject /Fm refers to resources inherited from its page: /F1");
  EXPECT_EQ(s.inherited_resources[0].object_id, (PdfObjectId{5, 0}));
}

TEST(ContentExecution, UndefinedOperatorsAndAnnotations) {
  Fixture f;
  // foo is used twice but recorded once, with its first context; bar runs in the annotation's
  // appearance stream.
  f.content = "1 2 foo foo 0 ri /Bogus ri";
  // A widget with a JavaScript action and a normal appearance pointing to the form, object 5.
  f.page_extra = "/Annots [<< /Subtype /Widget /A << /S /JavaScript >> /AP << /N 5 0 R >> >>]";
  f.objects = {stream("/Subtype /Form /BBox [0 0 1 1]", "bar")};
  auto run = execute(f);
  const auto& s = ok(run);
  EXPECT_EQ(s.undefined_operators.size(), 2u);
  EXPECT_EQ(s.undefined_operators.at("foo"), "page 1");
  EXPECT_EQ(s.undefined_operators.at("bar"), "page 1/annotation 1/appearance /N");
  EXPECT_EQ(s.invalid_rendering_intents.at("Bogus"), "page 1");
  EXPECT_TRUE(s.has_annotations);
  EXPECT_TRUE(s.has_widget_annotations);
  EXPECT_TRUE(s.has_page_or_annotation_actions);
  EXPECT_TRUE(s.xobjects.at(ResourceKey::indirect({5, 0})).appearance);
}

// Streams above the size whose tokens are recorded once are read twice;
// both ways execute the same operators, inline images included.
TEST(ContentExecution, LargeStreamsExecuteAsSmallOnes) {
  const std::string body =
      "BI /W 1 /H 1 /BPC 8 /CS /G ID \x01 EI BT /F1 1 Tf (ab) Tj [(c) 5 <6465>] TJ ET "
      "BI /W 1 /H 1 /BPC 8 /CS /G ID xEI EI 3000000000 w";
  // Two MiB of padding inside a comment push the stream past the size at which tokens are recorded
  // once, without changing any operator.
  for (std::size_t padding : {std::size_t{0}, std::size_t{1} << 21}) {
    Fixture f;
    f.resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /A >> >> >>";
    f.content = "%" + std::string(padding, 'x') + "\n" + body;
    auto run = execute(f);
    const auto& s = ok(run);
    ASSERT_EQ(s.fonts.size(), 1u) << padding;
    // ab, then c, then de from the hex string.
    EXPECT_EQ(s.fonts[0].shown_bytes, "abcde") << padding;
    EXPECT_EQ(s.out_of_range_integers.size(), 1u) << padding;
    EXPECT_TRUE(s.undefined_operators.empty()) << padding;  // "xEI" is image data
  }
}

TEST(ContentExecution, HostileStreamsEndCleanly) {
  // Cases: deep brackets and parentheses, image data without EI, and a 100000-digit number. Also
  // operators without operands, a BDC dictionary with a key but no value, nested empty TJ arrays,
  // and raw control and high bytes.
  const std::string cases[] = {
      std::string(200000, '['), std::string(200000, '('), "BI ID", "BI /W 1 ID", std::string(100000, '1') + " Tj",
      "/F1 Tf Tj TJ ' \" Do cs scn gs BDC BMC", "<< /MCID >> BDC", "[ ] TJ [ [ ] ] TJ", std::string("\x00\xff\x80 q Q", 7)};
  // Each case must give a summary rather than an error.
  for (const std::string& content : cases) {
    Fixture f;
    f.content = content;
    EXPECT_TRUE(execute(f)->summary);
  }
}

}  // namespace
}  // namespace vellox
