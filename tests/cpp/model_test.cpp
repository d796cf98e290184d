/*
 * Unit tests for the model layer: PDF text-string decoding, ICC profile header parsing, the
 * normalized document facts built by prepare_for_validation_with_font_summary, safety-limit and
 * parse errors, the ASCIIHex stream decoder and the text form used to compare objects. The
 * document tests build small PDFs with test::minimal_document and add objects whose numbers follow
 * those of the minimal document. They then check fields of the resulting PdfDocument.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/model/model.hpp"
#include "vellox_validation/core/pdf_text.hpp"

namespace vellox {
namespace {

// Runs preparation with default SafetyLimits unless a test passes tighter ones, so every test goes
// through the same entry point.
Result<ValidationPreparation> prepare(const std::vector<std::uint8_t>& bytes, SafetyLimits limits = {}) {
  return prepare_for_validation_with_font_summary(bytes, limits);
}

TEST(PdfText, DecodesTheThreeEncodings) {
  // Single-byte input is read as PDFDocEncoding: some bytes map to characters outside Latin-1,
  // bytes with no assigned character become U+FFFD, and ASCII passes through unchanged.
  EXPECT_EQ(decode_pdf_text_string("\x80\xA0\x18\x9F\x7F" "A"), "\u2022\u20AC\u02D8\uFFFD\uFFFDA");
  EXPECT_EQ(decode_pdf_text_string("\xE9"), "\u00E9");
  // A leading FE FF selects UTF-16BE, and the marker itself is dropped from the result.
  EXPECT_EQ(decode_pdf_text_string(std::string("\xFE\xFF\x00\x65\x00\x6E", 6)), "en");
  // A surrogate pair combines into one supplementary character, and the trailing single byte that
  // cannot form a code unit becomes U+FFFD.
  EXPECT_EQ(decode_pdf_text_string(std::string("\xFE\xFF\xD8\x3D\xDE\x00\x00", 7)), "\U0001F600\uFFFD");
  // An unpaired low surrogate is replaced by U+FFFD, and decoding goes on with the next unit.
  EXPECT_EQ(decode_pdf_text_string(std::string("\xFE\xFF\xDC\x00\x00\x41", 6)), "\uFFFDA");
  // A leading EF BB BF selects UTF-8, and the invalid final byte becomes U+FFFD.
  EXPECT_EQ(decode_pdf_text_string("\xEF\xBB\xBF\xC3\xA9\xFF"), "\u00E9\uFFFD");
  // signature turns 0xE9 into U+00E9 but keeps the 0x01 control byte as it is, unlike the
  // PDFDocEncoding path above.
  EXPECT_EQ(signature("\xE9\x01"), "\u00E9\x01");
}

TEST(IccHeader, ParseAndProfileTests) {
  std::vector<std::uint8_t> header(20, 0);
  // Parsing needs all 20 header bytes, so 19 bytes yield no header.
  EXPECT_FALSE(IccHeader::parse(std::span(header).first(19)));
  // Byte 8 holds the major version and the high nibble of byte 9 holds the minor, so 4 and 0x30
  // give version 4.3. The device class sits at offset 12 and the color space at offset 16.
  header[8] = 4;
  header[9] = 0x30;
  std::memcpy(&header[12], "mntr", 4);
  std::memcpy(&header[16], "RGB ", 4);
  auto parsed = IccHeader::parse(header);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, (IccHeader{"mntr", "RGB ", 4, 3}));
  // A version 4 monitor RGB profile is accepted for PDF/A-2 output intents and input profiles, but
  // not for a PDF/A-1 output intent.
  EXPECT_TRUE(parsed->conforms_to_pdfa_2_output_intent());
  EXPECT_TRUE(parsed->conforms_to_pdfa_2_input_profile());
  EXPECT_FALSE(parsed->conforms_to_pdfa_1_output_intent());
  std::memcpy(&header[12], "scnr", 4);
  // A version 2 scanner profile is a valid PDF/A-1 input profile, yet still not a PDF/A-1 output
  // intent.
  header[8] = 2;
  parsed = IccHeader::parse(header);
  EXPECT_TRUE(parsed->conforms_to_pdfa_1_input_profile());
  EXPECT_FALSE(parsed->conforms_to_pdfa_1_output_intent());
  // Non-ASCII bytes in the four-character signature are decoded as text rather than rejected.
  header[12] = 0xE9;
  EXPECT_EQ(IccHeader::parse(header)->device_class, "\u00E9cnr");
}

TEST(Normalize, DocumentFacts) {
  // The two-page minimal document takes objects 1 to 4. The objects added next therefore become 5
  // (Info), 6 (output intent), 7 (ICC stream), 8 (date string) and 9 (null).
  auto builder = test::minimal_document(2);
  builder.add("<< /Title <FEFF00480069> /Author (Ann) /Subject 12.5 /Keywords 3.0 /Creator true /Producer [1 /N (s)]"
              " /CreationDate 8 0 R /ModDate 9 0 R /Other (x) >>");
  builder.add("<< /Type /OutputIntent /S /GTS_PDFA1 /DestOutputProfile 7 0 R >>");
  std::string icc(128, '\0');
  // The version bytes give a major version of 2 for a monitor RGB profile, which the PDF/A-1
  // output intent check accepts.
  icc.replace(8, 2, "\x02\x10");
  icc.replace(12, 8, "mntrRGB ");
  builder.add_stream("/N 3", icc);
  builder.add("(D:20240101)");
  builder.add("null");
  // The catalog is rewritten with a direct, non-stream /Metadata dictionary and an /OutputIntents
  // array naming object 6.
  builder.set(1, "<< /Type /Catalog /Pages 2 0 R /Metadata << /Type /Metadata >> /OutputIntents [6 0 R] >>");
  builder.trailer_extra += " /Info 5 0 R";
  auto prepared = prepare(builder.bytes());
  ASSERT_TRUE(prepared) << prepared.error().to_string();
  const PdfDocument& d = prepared->normalized;
  EXPECT_EQ(d.version, "1.7");
  EXPECT_EQ(d.page_count, 2u);
  EXPECT_EQ(d.object_count, 9u);
  EXPECT_TRUE(d.catalog_present);
  EXPECT_EQ(d.catalog_reference, (PdfObjectId{1, 0}));
  // Trailer keys are listed sorted. /ID comes from the builder itself, as two 16-byte strings.
  EXPECT_EQ(d.trailer_keys, (std::vector<std::string>{"ID", "Info", "Root", "Size"}));
  ASSERT_TRUE(d.trailer_id);
  EXPECT_EQ(d.trailer_id->size(), 2u);
  EXPECT_EQ(d.trailer_id->front().size(), 16u);
  EXPECT_EQ(d.info_object, (PdfObjectId{5, 0}));
  // Info values are rendered as text: the UTF-16 hex title is decoded, numbers keep their written
  // form such as 3.0, arrays are joined with commas, and names keep their slash.
  EXPECT_EQ(d.info.at("Title"), "Hi");
  EXPECT_EQ(d.info.at("Subject"), "12.5");
  EXPECT_EQ(d.info.at("Keywords"), "3.0");
  EXPECT_EQ(d.info.at("Producer"), "[1, /N, s]");
  // Indirect values are resolved. An entry whose target is the null object is dropped, and so is a
  // key outside the recognized set.
  EXPECT_EQ(d.info.at("CreationDate"), "D:20240101");
  EXPECT_FALSE(d.info.contains("ModDate"));
  EXPECT_FALSE(d.info.contains("Other"));
  // A direct dictionary under /Metadata counts as present but not as a stream. No XMP object is
  // recorded, and the parse error gives the reason.
  EXPECT_EQ(d.xmp_parse_error, "Metadata is not a stream");
  EXPECT_TRUE(d.catalog_metadata.present);
  EXPECT_FALSE(d.catalog_metadata.is_stream);
  EXPECT_FALSE(d.xmp_object);
  ASSERT_EQ(d.output_intents_summary.entries.size(), 1u);
  const auto& intent = d.output_intents_summary.entries[0];
  // The output intent keeps its own object id, its /S subtype without the slash, and both the id
  // and the parsed header of its destination profile.
  EXPECT_EQ(intent.object_id, (PdfObjectId{6, 0}));
  EXPECT_EQ(intent.subtype, "GTS_PDFA1");
  EXPECT_EQ(intent.dest_output_profile_id, (PdfObjectId{7, 0}));
  ASSERT_TRUE(intent.dest_output_profile_header);
  EXPECT_EQ(intent.dest_output_profile_header->version_major, 2);
  EXPECT_TRUE(intent.dest_output_profile_header->conforms_to_pdfa_1_output_intent());
  EXPECT_FALSE(d.encrypted);
  ASSERT_TRUE(prepared->pages);
  EXPECT_EQ(prepared->pages->size(), 2u);
}

TEST(Normalize, BooleanTextHidesItsValue) {
  auto builder = test::minimal_document();
  builder.add("<< /Title true /Author false >>");
  builder.trailer_extra += " /Info 4 0 R";
  auto prepared = prepare(builder.bytes());
  ASSERT_TRUE(prepared);
  const auto& info = prepared->normalized.info;
  // Both booleans render to the same text, which does not contain the word true, so their value
  // cannot be read from the info map.
  EXPECT_EQ(info.at("Title"), info.at("Author"));
  EXPECT_EQ(info.at("Title").find("true"), std::string::npos);
}

TEST(Normalize, TrailerIdWithNonStringIsAbsent) {
  auto builder = test::minimal_document();
  // An /ID array is kept only when every element is a string. One integer element drops the whole
  // ID.
  builder.trailer_extra = "/ID [<00> 5]";
  auto prepared = prepare(builder.bytes());
  ASSERT_TRUE(prepared);
  EXPECT_FALSE(prepared->normalized.trailer_id);
}

TEST(Normalize, MissingRootIsNotAnError) {
  auto builder = test::minimal_document();
  // A /Root pointing at a missing object does not fail preparation. It is recorded as the catalog
  // reference but marks the catalog absent, with zero pages and no page list.
  builder.root = 42;
  auto prepared = prepare(builder.bytes());
  ASSERT_TRUE(prepared);
  EXPECT_FALSE(prepared->normalized.catalog_present);
  EXPECT_EQ(prepared->normalized.catalog_reference, (PdfObjectId{42, 0}));
  EXPECT_EQ(prepared->normalized.page_count, 0u);
  EXPECT_FALSE(prepared->pages);
}

TEST(Prepare, LimitsAndRejectedInput) {
  auto bytes = test::minimal_document(3).bytes();
  SafetyLimits few;
  // The three-page minimal document has five objects, and the limit is inclusive: a limit of four
  // fails and a limit of five passes.
  few.max_object_count = 4;
  auto too_many = prepare(bytes, few);
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error().kind(), PdfErrorKind::TooManyObjects);
  few.max_object_count = 5;
  EXPECT_TRUE(prepare(bytes, few));

  // Input with no PDF structure fails as a Parse error whose message carries a fixed prefix.
  auto garbage = prepare(test::to_bytes("definitely not a PDF"));
  ASSERT_FALSE(garbage);
  EXPECT_EQ(garbage.error().kind(), PdfErrorKind::Parse);
  EXPECT_TRUE(garbage.error().to_string().starts_with("PDF parser rejected the input: "));
}

TEST(Prepare, XmpDecodeLimitIsAnError) {
  auto builder = test::minimal_document();
  // The 5000-byte packet is one byte over the 4999-byte decode limit. This fails the whole
  // preparation with a safety-limit error rather than being recorded as an XMP parse error.
  std::string packet(5000, ' ');
  int metadata = builder.add_stream("/Type /Metadata /Subtype /XML", packet);
  builder.set(1, "<< /Type /Catalog /Pages 2 0 R /Metadata " + std::to_string(metadata) + " 0 R >>");
  SafetyLimits limits;
  limits.max_decoded_stream_size = 4999;
  auto prepared = prepare(builder.bytes(), limits);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error().to_string(), "XMP metadata stream exceeds the decoded-size limit: 4999 bytes");
  EXPECT_TRUE(prepared.error().is_safety_limit());
}

TEST(DecodeAsciiHex, HandDecoder) {
  auto builder = test::minimal_document();
  // These are objects 4 to 7. Whitespace is skipped, > ends the data, and a lone final digit is
  // padded with 0, so 4142 4> decodes to 41 42 40.
  builder.add_stream("/Filter /ASCIIHexDecode", "4142 4>");
  builder.add_stream("/Filter /ASCIIHexDecode", "41 4X");
  builder.add_stream("/Filter /FlateDecode", "x");
  builder.add_stream("/Filter /ASCIIHexDecode", "414243");
  auto bytes = builder.bytes();
  auto document = reader::Document::load(std::span<const std::uint8_t>(bytes));
  ASSERT_TRUE(document);
  auto stream = [&](std::uint32_t n) { return *document->object(PdfObjectId{n, 0}); };
  auto ok = decode_ascii_hex_stream(stream(4), 100);
  ASSERT_TRUE(ok && *ok);
  EXPECT_EQ(**ok, (std::vector<std::uint8_t>{0x41, 0x42, 0x40}));
  // A non-hex character makes decoding fail with an error message; the character is not skipped.
  EXPECT_EQ(decode_ascii_hex_stream(stream(5), 100)->error().message, "invalid ASCII hexadecimal stream");
  // A stream whose filter is not ASCIIHexDecode yields no result at all, which differs from a
  // failed decode.
  EXPECT_FALSE(decode_ascii_hex_stream(stream(6), 100));
  // Three decoded bytes against a limit of 2 fail, and the message names the limit.
  EXPECT_EQ(decode_ascii_hex_stream(stream(7), 2)->error().message, "decoded stream exceeds configured limit of 2 bytes");
}

TEST(ObjectComparisonText, Forms) {
  auto builder = test::minimal_document();
  // Comparison text lists array items separated by commas. Reals keep a written .0, 0.3333333 is
  // cut to six significant digits, #20 in a name becomes a space, strings lose their parentheses,
  // and nested dictionaries show only their entry count.
  builder.add("[null 7 -3 0.5 1 /N#20x (t) [1] << /A 1 /B 2 >> 2 0 R 0.3333333 -2.0]");
  builder.add_stream("", "12345");
  auto bytes = builder.bytes();
  auto document = reader::Document::load(std::span<const std::uint8_t>(bytes));
  ASSERT_TRUE(document);
  EXPECT_EQ(object_comparison_text(*document->object(PdfObjectId{4, 0})),
            "[null, 7, -3, 0.5, 1, /N x, t, [1], dictionary(size = 2), 2 0 R, 0.333333, -2.0]");
  // Streams are shown only by their data size, here the five bytes of 12345.
  EXPECT_EQ(object_comparison_text(*document->object(PdfObjectId{5, 0})), "stream(size = 5)");
}

}  // namespace
}  // namespace vellox
