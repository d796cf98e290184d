/*
 * Tests the stream-safety inspection. It takes the raw bytes, the raw scan index, the loaded
 * document and the syntax summary, and fills a StreamSafetySummary with per-object findings on
 * stream lengths, end-of-line markers, external data entries, filters and signatures, plus
 * document-wide flags. inspect_file runs the four stages in order on a file built with PdfBuilder,
 * and small DER builders make signature contents. The last tests turn a filled summary into rule
 * failures for each profile and check that filter resolution stops at the reference-depth bound.
 */
#include <gtest/gtest.h>

#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/validation/summary_rules.hpp"
#include "vellox_validation/content/content.hpp"
#include "vellox_validation/syntax/stream_safety.hpp"
#include "vellox_validation/syntax/syntax.hpp"

namespace vellox {
namespace {

using test::to_bytes;
using namespace std::string_literals;

// The span only views the vector, which must outlive it.
std::span<const std::uint8_t> span_of(const std::vector<std::uint8_t>& bytes) { return {bytes.data(), bytes.size()}; }

// Keeps every stage's output together so the input, index and document live as long as the
// summary; one test re-runs the inspection from these parts.
struct Inspected {
  std::vector<std::uint8_t> input;
  syntax::RawScanIndex index;
  reader::Document document;
  syntax::SyntaxSummary syntax;
  StreamSafetySummary summary;
};

Inspected inspect_file(const std::string& text) {
  auto input = to_bytes(text);
  // The raw scan reads the original bytes while the reader loads a repaired copy; the later stages
  // receive both.
  auto index = syntax::scan_raw_index(span_of(input), SafetyLimits{});
  EXPECT_TRUE(index);
  auto document = reader::Document::load(syntax::repair_for_reader(span_of(input)));
  EXPECT_TRUE(document) << document.error().message;
  auto syntax = syntax::inspect(span_of(input), *index, *document, SafetyLimits{});
  auto summary = stream_safety::inspect(*document, span_of(input), *syntax, *index, SafetyLimits{});
  EXPECT_TRUE(summary);
  return Inspected{std::move(input), std::move(*index), std::move(*document), std::move(*syntax),
                   std::move(*summary)};
}

TEST(StreamMeasurement, LengthAndEolMarkers) {
  struct Case {
    std::string text;  // "stream" ... "endstream"
    std::optional<std::uint64_t> declared;
    bool eol_failure, length_failure;
  };
  // A declared length may stop before the CR or before the LF of a final CR LF: data "ab", NUL,
  // CR, LF passes with 3 or 4 and fails with 2, and the same holds when the byte before CR LF is
  // not NUL.
  const Case cases[] = {
      {"stream\r\nabcd\r\nendstream"s, 4, false, false},
      {"stream\nabcd\nendstream"s, 4, false, false},
      {"stream\rabcd\nendstream"s, 4, true, false},  // a lone CR after the keyword
      {"stream\nabcd\nendstream"s, std::nullopt, false, true},
      {"stream\nabcd\nendstream"s, 5, false, true},
      {"stream\nabcdendstream"s, 4, true, true},
      {"stream\nabcdendstream"s, std::nullopt, true, false},
      {"stream\nab\0\r\nendstream"s, 4, false, false},  // the CR of a final CR LF after a NUL
      {"stream\rab\0\r\nendstream"s, 4, true, false},
      {"stream\nab\0\r\nendstream"s, 3, false, false},
      {"stream\nab\0\r\nendstream"s, 2, false, true},
      // Compressed data whose last byte happens to be CR, then a lone LF.
      {"stream\nab\xE7\r\nendstream"s, 4, false, false},
      {"stream\nab\xE7\r\nendstream"s, 3, false, false},
      {"stream\nab\xE7\r\nendstream"s, 5, false, true},
  };
  for (const Case& c : cases) {
    const std::string& text = c.text;
    auto input = to_bytes(text);
    // The keyword is 6 bytes long, so the data starts at 8 after CR LF and at 7 after any single
    // byte; "stream\rabcd" gives 7.
    std::size_t data_start = text.compare(6, 2, "\r\n") == 0 ? 8 : 7;
    StreamSafetySummary summary;
    // {7, 0} only labels the findings; the endstream offset found by rfind bounds the data.
    stream_safety::inspect_raw_stream_measurements({7, 0}, data_start, c.declared, span_of(input),
                                                   text.rfind("endstream"), summary);
    EXPECT_EQ(!summary.invalid_eol_markers.empty(), c.eol_failure) << text;
    EXPECT_EQ(!summary.invalid_lengths.empty(), c.length_failure) << text;
  }

  // With no endstream offset (nullopt) the stream is flagged in both lists, even though the
  // declared 4 matches the bytes after the keyword.
  StreamSafetySummary missing;
  auto input = to_bytes("stream\nabcd");
  stream_safety::inspect_raw_stream_measurements({7, 0}, 7, 4, span_of(input), std::nullopt, missing);
  EXPECT_EQ(missing.invalid_eol_markers, (std::vector<PdfObjectId>{{7, 0}}));
  EXPECT_EQ(missing.invalid_lengths, (std::vector<PdfObjectId>{{7, 0}}));
}

TEST(StreamSafety, MeasuresEveryParsedStream) {
  auto builder = test::minimal_document(1);
  builder.add_stream("", "abcd");                                 // 4: fine
  builder.add("<< /Length 4 >>\nstream\rabcd\nendstream");         // 5: lone CR after the keyword
  builder.add("<< >>\nstream\nabcd\nendstream");                   // 6: no /Length
  // The null /FDecodeParms is not listed, so only F is reported for object 7.
  builder.add("<< /Length 4 /F (x.txt) /FDecodeParms null >>\nstream\nabcd\nendstream");  // 7
  auto inspected = inspect_file(builder.build());
  const StreamSafetySummary& s = inspected.summary;
  EXPECT_EQ(s.invalid_eol_markers, (std::vector<PdfObjectId>{{5, 0}}));
  EXPECT_EQ(s.invalid_lengths, (std::vector<PdfObjectId>{{6, 0}}));
  ASSERT_EQ(s.external_stream_entries.size(), 1u);
  EXPECT_EQ(s.external_stream_entries[0], (StreamFailure{{"F"}, {7, 0}}));
  // No stream here has /Type /XRef, so the document-wide flag stays false.
  EXPECT_FALSE(s.has_xref_stream);
}

TEST(StreamSafety, IdenticalStreamsKeepTheirOwnRawCopies) {
  auto builder = test::minimal_document(1);
  builder.add("<< /Length 4 >>\nstream\nabcd\nendstream");
  builder.add("<< /Length 4 >>\nstream\nabcdendstream");  // same content, no EOL before endstream
  auto inspected = inspect_file(builder.build());
  // Only the second copy is flagged, so the two identical streams are measured separately.
  EXPECT_EQ(inspected.summary.invalid_eol_markers, (std::vector<PdfObjectId>{{5, 0}}));
  EXPECT_EQ(inspected.summary.invalid_lengths, (std::vector<PdfObjectId>{{5, 0}}));

  // Without the per-object and per-offset look-ups only the content hash is
  // left; each stream still ends up with its own copy.
  syntax::SyntaxSummary no_locations = inspected.syntax;
  // Only this copy of the syntax summary and the moved index are altered; inspected.index is not
  // used after the move.
  no_locations.raw_stream_locations.clear();
  syntax::RawScanIndex no_starts = std::move(inspected.index);
  no_starts.streams.by_start.clear();
  auto by_hash = stream_safety::inspect(inspected.document, span_of(inspected.input), no_locations, no_starts,
                                        SafetyLimits{});
  ASSERT_TRUE(by_hash);
  EXPECT_EQ(by_hash->invalid_eol_markers, (std::vector<PdfObjectId>{{5, 0}}));
  EXPECT_EQ(by_hash->invalid_lengths, (std::vector<PdfObjectId>{{5, 0}}));
}

TEST(StreamSafety, Filters) {
  auto builder = test::minimal_document(1);
  // Object 4 lands in both the LZW list and the PDF/A-2 list.
  builder.add_stream("/Filter [/FlateDecode /LZWDecode]", "x");                                 // 4
  builder.add_stream("/Filter /Crypt /DecodeParms << /Name /Identity >>", "x");                 // 5
  // Crypt without /DecodeParms naming Identity is the one Crypt case reported; objects 7 and 8
  // show the parameters may be an array aligned with the filter array or a single dictionary.
  builder.add_stream("/Filter /Crypt", "x");                                                    // 6
  builder.add_stream("/Filter [/ASCIIHexDecode /Crypt] /DecodeParms [null << /Name /Identity >>]", "x");  // 7
  builder.add_stream("/Filter [/ASCIIHexDecode /Crypt] /DecodeParms << /Name /Identity >>", "x");         // 8
  // The filter resolves through object 10, whose nested array holds LZWDecode: object 9 is
  // reported as LZW but not in the PDF/A-2 list.
  builder.add_stream("/Filter 10 0 R", "x");                                                    // 9 -> 10
  builder.add("[/JBIG2Decode [/LZWDecode]]");                                                   // 10
  builder.add_stream("/Type /XRef", "x");                                                       // 11
  auto inspected = inspect_file(builder.build());
  const StreamSafetySummary& s = inspected.summary;
  EXPECT_EQ(s.lzw_filters, (std::vector<PdfObjectId>{{4, 0}, {9, 0}}));
  EXPECT_EQ(s.invalid_filters_pdfa2, (std::vector<PdfObjectId>{{4, 0}, {6, 0}}));
  // Only the stream with /Type /XRef is listed.
  EXPECT_EQ(s.xref_streams, (std::vector<PdfObjectId>{{11, 0}}));
}

// DER: tag, short or long length, content.
std::string tlv(std::uint8_t tag, const std::string& content) {
  std::string out(1, static_cast<char>(tag));
  // Content of 128 bytes or more uses 0x82 followed by two big-endian length bytes, so content
  // must stay under 65536 bytes; 300 bytes give the tag, 0x82, 0x01, 0x2C.
  if (content.size() < 128) {
    out += static_cast<char>(content.size());
  } else {
    out += '\x82';
    out += static_cast<char>(content.size() >> 8);
    out += static_cast<char>(content.size() & 0xFF);
  }
  return out + content;
}

// Only two things vary between calls: whether the 0xA0 element is present, and how many empty
// entries go into the final 0x31 set.
std::string signed_data(bool certificates, int signers) {
  std::string signer_infos;
  for (int i = 0; i < signers; ++i) signer_infos += tlv(0x30, "");
  std::string body = tlv(0x02, "\x01") + tlv(0x31, "") + tlv(0x30, "") + (certificates ? tlv(0xA0, tlv(0x30, "")) : "") +
                     tlv(0x31, signer_infos);
  std::string oid = tlv(0x06, std::string("\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02", 9));
  // The trailing zero bytes lie outside the outer element's declared length.
  return tlv(0x30, oid + tlv(0xA0, tlv(0x30, body))) + std::string(300, '\0');  // zero padding after
}

// Upper-case hex, high nibble first: byte 0xA0 becomes "A0".
std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

TEST(Der, TlvAndChildren) {
  auto bytes = to_bytes(std::string("\x30\x03\x02\x01\x05\x04\x81\x01\x41\x05\x80\x00", 12));
  // der_tlv reads one element at the given offset that must end by the given limit; the asserts
  // place this element at 0 to 5 with content 2 to 5.
  auto outer = stream_safety::der_tlv(span_of(bytes), 0, bytes.size());
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer->tag, 0x30);
  EXPECT_EQ(outer->content_start, 2u);
  EXPECT_EQ(outer->content_end, 5u);
  // The element at offset 5 uses the long length form, and its content runs from 8 to 9.
  auto long_form = stream_safety::der_tlv(span_of(bytes), 5, bytes.size());
  ASSERT_TRUE(long_form);
  EXPECT_EQ(long_form->content_start, 8u);
  EXPECT_EQ(long_form->content_end, 9u);
  EXPECT_FALSE(stream_safety::der_tlv(span_of(bytes), 9, bytes.size()));  // indefinite length
  EXPECT_FALSE(stream_safety::der_tlv(span_of(bytes), 0, 4));             // does not fit
  auto children = stream_safety::der_children(span_of(bytes), 0, bytes.size());
  // The listing stops at offset 9, where der_tlv fails, and returns the two elements read before
  // it.
  EXPECT_EQ(children, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 5}, {5, 9}}));
  auto huge = to_bytes(std::string("\x04\x84\xFF\xFF\xFF\xFF", 6));
  // A declared length far beyond the input is refused.
  EXPECT_FALSE(stream_safety::der_tlv(span_of(huge), 0, huge.size()));
}

TEST(StreamSafety, Signatures) {
  auto builder = test::minimal_document(1);
  auto sig = [](const std::string& range, const std::string& contents) {
    return "<< /Type /Sig /ByteRange [" + range + "] /Contents <" + hex(contents) + "> >>";
  };
  builder.add(sig("0 100 200 LLLLLL", signed_data(true, 1)));  // 4: fine
  builder.add(sig("10 90 200 LLLLLL", signed_data(false, 1)));  // 5: range, certificates
  builder.add(sig("0 100 200 LLLLLL", signed_data(true, 2)));   // 6: signers
  builder.add(sig("0 100 99 LLLLLL", "not DER"));               // 7: range only
  builder.add(sig("0 100 200", signed_data(true, 0)));           // 8: short range, signers
  std::string text = builder.build();
  // LLLLLL holds the place of the last range length, which becomes the file size minus 200,
  // left-padded with spaces to six characters so every byte offset stays put; a 1234-byte file
  // gives "  1034".
  std::string rest = std::to_string(text.size() - 200);
  ASSERT_LE(rest.size(), 6u);
  rest.insert(0, 6 - rest.size(), ' ');
  // Each search restarts from the beginning, and the loop ends once no placeholder is left.
  for (std::size_t at = text.find("LLLLLL"); at != std::string::npos; at = text.find("LLLLLL")) text.replace(at, 6, rest);
  auto inspected = inspect_file(text);
  const StreamSafetySummary& s = inspected.summary;
  // Object 5's range starts at 10, object 7's second part starts at 99 before the first part's 100
  // bytes end, and object 8 has three numbers instead of four.
  EXPECT_EQ(s.invalid_signature_byte_ranges, (std::vector<PdfObjectId>{{5, 0}, {7, 0}, {8, 0}}));
  EXPECT_EQ(s.invalid_signature_certificates, (std::vector<PdfObjectId>{{5, 0}}));
  // Object 7's non-DER contents give no certificate or signer finding, while object 8's zero
  // signers and object 6's two are both reported.
  EXPECT_EQ(s.invalid_signature_signer_counts, (std::vector<PdfObjectId>{{6, 0}, {8, 0}}));
}

std::vector<std::string> rule_ids(const ValidationFailures& failures) {
  std::vector<std::string> ids;
  for (const auto& f : failures.entries) ids.push_back(f.rule_id);
  return ids;
}

TEST(StreamSafetyRules, OrderMessagesAndCounts) {
  StreamSafetySummary s;
  // Both objects' entries go into one finding without an object id, their keys listed in the given
  // order.
  s.external_stream_entries = {{{"F", "FFilter"}, {4, 0}}, {{"FDecodeParms"}, {9, 1}}};
  s.lzw_filters = {{5, 0}};
  s.invalid_filters_pdfa2 = {{5, 0}, {6, 0}};
  s.invalid_signature_byte_ranges = {{7, 0}};
  s.invalid_signature_certificates = {{7, 0}};
  s.invalid_signature_signer_counts = {{7, 0}};
  s.has_xref_stream = true;
  s.has_odd_hex_string = true;
  s.has_invalid_xref_subsection_spacing = true;
  s.has_invalid_xref_eol = true;
  s.has_invalid_indirect_object_syntax = true;
  s.invalid_lengths = {{4, 0}, {5, 0}};
  s.invalid_eol_markers = {{4, 0}};
  ContentExecutionSummary content;
  content.has_non_hex_character = true;
  content.inline_image_invalid_filter_context = "page 1";

  ValidationFailures a1;
  // Under PDF/A-1b the LZW, xref-stream and subsection-spacing rules apply, while the filter,
  // signature and inline-image rules do not.
  stream_safety::validate_stream_safety(ValidationProfile::PdfA1b, s, content, a1);
  EXPECT_EQ(rule_ids(a1), (std::vector<std::string>{
                              "PDFA1B-STREAM-EXTERNAL-DATA-001", "PDFA1B-STREAM-LZW-001", "PDFA1B-XREF-STREAM-001",
                              "PDFA1B-HEX-STRING-LENGTH-001", "PDFA1B-HEX-STRING-CHARACTERS-001",
                              "PDFA1B-XREF-SUBSECTION-SPACING-001", "PDFA1B-XREF-EOL-001",
                              "PDFA1B-INDIRECT-OBJECT-SYNTAX-001", "PDFA1B-STREAM-LENGTH-001",
                              "PDFA1B-STREAM-EOL-001"}));
  EXPECT_EQ(a1.entries[0].message, "stream object 4 0 contains F, FFilter; stream object 9 1 contains FDecodeParms");
  EXPECT_FALSE(a1.entries[0].object_id);
  // A finding for a single object carries that object's id.
  EXPECT_EQ(a1.entries[1].object_id, (PdfObjectId{5, 0}));
  EXPECT_EQ(a1.entries[2].message, "the document contains an xref stream");
  // The length finding covers two objects and so has no single id, while the EOL finding for one
  // object has it.
  EXPECT_FALSE(a1.entries[8].object_id);
  EXPECT_EQ(a1.entries[9].object_id, (PdfObjectId{4, 0}));
  // 2 + 1 + max(0, 1) + 5 flags + 2 + 1
  EXPECT_EQ(a1.failed_checks, 12u);

  ValidationFailures a2;
  // Under PDF/A-2u the LZW, xref-stream and subsection-spacing rules drop out and the filter,
  // signature and inline-image rules appear; the identifiers keep the PDFA1B prefix.
  stream_safety::validate_stream_safety(ValidationProfile::PdfA2u, s, content, a2);
  EXPECT_EQ(rule_ids(a2), (std::vector<std::string>{
                              "PDFA1B-STREAM-EXTERNAL-DATA-001", "PDFA1B-STREAM-FILTER-001",
                              "PDFA1B-SIGNATURE-BYTERANGE-001", "PDFA1B-SIGNATURE-CERTIFICATE-001",
                              "PDFA1B-SIGNATURE-SIGNER-COUNT-001", "PDFA1B-INLINE-IMAGE-FILTER-001",
                              "PDFA1B-HEX-STRING-LENGTH-001", "PDFA1B-HEX-STRING-CHARACTERS-001",
                              "PDFA1B-XREF-EOL-001", "PDFA1B-INDIRECT-OBJECT-SYNTAX-001",
                              "PDFA1B-STREAM-LENGTH-001", "PDFA1B-STREAM-EOL-001"}));
  // The inline-image message is built from the context string held in the content summary.
  EXPECT_EQ(a2.entries[5].message, "page 1 declares a filter that PDF/A-2 and PDF/A-3 do not permit");

  ValidationFailures ua;
  stream_safety::validate_stream_safety(ValidationProfile::PdfUa1, s, content, ua);
  // Even with every flag set, PDF/UA-1 gets none of these rules.
  EXPECT_TRUE(ua.is_empty());
}

}  // namespace
}  // namespace vellox

namespace vellox {
namespace {

// Resolving a /Filter past the reference-depth bound ends the run with
// ReferenceDepth; a dangling reference is simply absent. (A chain of bare
// references cannot be written: an object body "5 0 R" reads as the integer
// 5, so the bound is shown with a depth of zero.)
TEST(StreamFilters, ReferenceDepthIsAnErrorAndAMissingObjectIsAbsent) {
  test::PdfBuilder builder;
  builder.add("<< /Type /Catalog >>");
  builder.add("<< /Filter 3 0 R /Dangling 99 0 R >>");  // 2
  builder.add("/LZWDecode");                                            // 3
  auto bytes = builder.bytes();
  auto document = reader::Document::load(std::span<const std::uint8_t>(bytes));
  ASSERT_TRUE(document);
  // Object 2 is copied so that its entries can be read by key.
  reader::Object holder = *document->object(PdfObjectId{2, 0});
  {
    const char* key = "Filter";
    reader::Object filter = *holder.get(key);
    // A depth budget of 0 fails as soon as the reference to object 3 has to be followed.
    auto deep = stream_safety::filter_contains_lzw_decode(&*document, filter, 0);
    ASSERT_FALSE(deep) << key;
    EXPECT_EQ(deep.error().kind(), PdfErrorKind::ReferenceDepth);
    auto deep_pdfa2 = stream_safety::filter_contains_invalid_pdfa2_filter(&*document, filter, std::nullopt, 0);
    ASSERT_FALSE(deep_pdfa2) << key;
    EXPECT_EQ(deep_pdfa2.error().kind(), PdfErrorKind::ReferenceDepth);
    // With a budget of 8 the reference resolves to LZWDecode, which both checks report.
    EXPECT_EQ(stream_safety::filter_contains_lzw_decode(&*document, filter, 8), true);
    EXPECT_EQ(stream_safety::filter_contains_invalid_pdfa2_filter(&*document, filter, std::nullopt, 8), true);
  }
  if (auto dangling = holder.get("Dangling")) {
    // The budget here is 8, so a false result comes from the missing target, not from the bound.
    EXPECT_EQ(stream_safety::filter_contains_lzw_decode(&*document, *dangling, 8), false);
  }
}

}  // namespace
}  // namespace vellox
