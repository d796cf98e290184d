/*
 * Tests the JPEG 2000 header reader and XObject inspection. The helpers box, ihdr, colr, jp2 and
 * codestream assemble JP2 files and bare codestreams byte by byte. read_header_facts must return
 * component count, depths and colour-box values from them, and yield empty facts when a structure
 * runs past the data. The XObject tests add image, form and PostScript streams to a minimal PDF,
 * mark them reached through reached(), and compare the failures xobject::inspect collects. Those
 * failures are then mapped to profile rule ids with validate_xobjects.
 */
#include <gtest/gtest.h>

#include "tests/support/inspection_fixture.hpp"
#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/content/jpeg2000.hpp"
#include "vellox_validation/content/xobject.hpp"

namespace vellox {
namespace {

using content_support::XObjectUse;

// A box is a 4-byte big-endian length that counts its own 8-byte header, then a 4-character type,
// then the content. The 14-byte ihdr content, for example, gives length 22.
std::string box(std::string_view type, const std::string& content) {
  const std::uint32_t length = static_cast<std::uint32_t>(content.size() + 8);
  std::string out{static_cast<char>(length >> 24), static_cast<char>(length >> 16), static_cast<char>(length >> 8),
                  static_cast<char>(length)};
  return out + std::string(type) + content;
}

// Bytes 8–9 hold the big-endian component count and byte 10 the stored depth; the rest stays zero.
// Stored 7 is read back as depth 8 and 0xFF as 128, consistent with the low seven bits plus one.
std::string ihdr(int components, int stored_depth) {
  std::string content(14, '\0');
  content[8] = static_cast<char>(components >> 8);
  content[9] = static_cast<char>(components);
  content[10] = static_cast<char>(stored_depth);
  return box("ihdr", content);
}

// Content is the method byte, a zero byte, the approximation byte, then a 4-byte big-endian
// enumerated colour space, 16 by default.
std::string colr(int method, int approx, std::uint32_t enumerated = 16) {
  std::string content{static_cast<char>(method), 0, static_cast<char>(approx),
                      static_cast<char>(enumerated >> 24), static_cast<char>(enumerated >> 16),
                      static_cast<char>(enumerated >> 8), static_cast<char>(enumerated)};
  return box("colr", content);
}

// Signature box, ftyp box, a jp2h wrapping the given header boxes, and a jp2c holding only the SOC
// and SIZ marker bytes.
std::string jp2(const std::string& header_boxes) {
  return box("jP  ", "\r\n\x87\n") + box("ftyp", "jp2 \0\0\0\0jp2 ") + box("jp2h", header_boxes) +
         box("jp2c", "\xFF\x4F\xFF\x51");
}

// A bare codestream: SOC, then a SIZ segment with these stored depths.
std::string codestream(const std::vector<int>& stored_depths) {
  // 36 bytes follow the SIZ length field, the last two being the component count. Each component
  // then adds three bytes: stored depth and sampling factors 1 and 1.
  std::string siz(36, '\0');
  siz[34] = 0;
  siz[35] = static_cast<char>(stored_depths.size());
  for (int depth : stored_depths) siz += std::string{static_cast<char>(depth), 1, 1};
  // The length counts its own two bytes: three components give 36 + 9 + 2 = 47.
  const std::size_t length = siz.size() + 2;
  return std::string("\xFF\x4F\xFF\x51", 4) + std::string{static_cast<char>(length >> 8), static_cast<char>(length)} +
         siz;
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Jpeg2000Boxes, HeaderFactsFromBoxesAndCodestreams) {
  using jpeg2000::HeaderFacts;
  auto facts = [](const std::string& data) { return jpeg2000::read_header_facts(bytes_of(data)); };
  // HeaderFacts is compared positionally. ihdr(3,7) with colr(1,0,16) gives 3 components, depth 8,
  // method 1, approximation 0 and enumerated 16.
  EXPECT_EQ(facts(jp2(ihdr(3, 7) + colr(1, 0, 16))), (HeaderFacts{3, {8}, {1}, 0, 16}));
  // With two colr boxes both methods are listed, the approximation 1 is kept and no enumerated
  // value is reported.
  EXPECT_EQ(facts(jp2(ihdr(1, 0xFF) + colr(2, 1) + colr(4, 0))), (HeaderFacts{1, {128}, {2, 4}, 1, std::nullopt}));
  // A bare codestream gives depths one more than stored and no colour values.
  EXPECT_EQ(facts(codestream({7, 7, 9})), (HeaderFacts{3, {8, 8, 10}, {}, 0, std::nullopt}));

  // LBox 0 ("to the end of the file") ends the walk at that box, and so does
  // a box longer than the data.
  std::string to_end = jp2(ihdr(3, 7));
  // Prepends a jp2h box of length 0 to the whole file. The facts stay empty, so neither that box's
  // ihdr nor the boxes after it are read.
  to_end.insert(0, std::string("\0\0\0\0jp2h", 8) + ihdr(2, 7));
  EXPECT_EQ(facts(to_end), HeaderFacts{});
  std::string lying = box("jp2h", ihdr(3, 7));
  // Raising the low length byte by one makes the box claim one byte more than the string holds.
  lying[3] = static_cast<char>(lying[3] + 1);
  EXPECT_EQ(facts(lying), HeaderFacts{});
  // A SIZ segment too short for its fixed fields is not read.
  EXPECT_EQ(facts(std::string("\xFF\x4F\xFF\x51\x00\x10", 6) + std::string(16, '\0')), HeaderFacts{});

  // Header boxes nested in header boxes are not walked: one level only,
  // however deep the file nests them.
  const std::string innermost = ihdr(2, 7);
  constexpr std::uint32_t levels = 100000;
  std::string nested;
  for (std::uint32_t i = 0; i < levels; ++i) {
    // Each header's length spans everything after it; at i = 0 that is 8 × 100000 plus the ihdr,
    // the whole string.
    const std::uint32_t length = static_cast<std::uint32_t>(innermost.size()) + 8 * (levels - i);
    nested += std::string{static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                          static_cast<char>(length >> 8), static_cast<char>(length)} +
              "jp2h";
  }
  nested += innermost;
  EXPECT_EQ(facts(nested), HeaderFacts{});
  // A single level of nesting already hides the ihdr.
  EXPECT_EQ(facts(box("jp2h", box("jp2h", ihdr(2, 7)))), HeaderFacts{});
  // The codestream box holds marker segments, not boxes.
  EXPECT_EQ(facts(box("jp2c", ihdr(2, 7))), HeaderFacts{});
}

TEST(Jpeg2000Boxes, EveryTruncationIsReadWithinItsBytes) {
  // Cut anywhere, header boxes and SIZ segments give what lies inside the
  // data and never read past it (the sanitizer build checks the "never").
  const std::string whole = jp2(ihdr(3, 7) + colr(1, 0, 16) + colr(2, 1));
  const std::string bare = codestream({7, 7, 7, 7});
  // Every prefix of both inputs, from zero bytes to the full length, is read.
  for (const std::string* data : {&whole, &bare}) {
    for (std::size_t size = 0; size <= data->size(); ++size) {
      std::vector<std::uint8_t> copy(data->begin(), data->begin() + static_cast<std::ptrdiff_t>(size));
      auto facts = jpeg2000::read_header_facts(copy);
      // Neither input has more than four components, so no prefix may report more depths.
      EXPECT_LE(facts.depths.size(), 4u);
    }
  }
}

// Aggregate initialisation sets the flags in order, so {8, false, true} is an explicit-mask use
// and {9, false, false, false, true} an appearance-only use.
struct Uses {
  std::uint32_t number;
  bool painted = false, explicit_mask = false, soft_mask = false, appearance = false;
};

// Each use is keyed by an indirect reference with generation 0 and bound to that fixture object; a
// repeated number keeps the first entry.
ContentExecutionSummary reached(const test::InspectedDocument& fixture, const std::vector<Uses>& uses) {
  ContentExecutionSummary content;
  for (const Uses& u : uses) {
    XObjectUse use{ResourceKey::indirect({u.number, 0}), fixture.object(u.number)};
    use.painted = u.painted;
    use.explicit_mask = u.explicit_mask;
    use.soft_mask = u.soft_mask;
    use.appearance = u.appearance;
    content.xobjects.emplace(use.key, use);
  }
  return content;
}

TEST(Images, EntriesAndBitDepths) {
  const std::string image = "/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray ";
  // The trailing comments give the object number each add_stream receives.
  auto builder = test::minimal_document(1);
  builder.add_stream(image + "/BitsPerComponent 16 /Interpolate false", "x");         // 4
  builder.add_stream(image + "/BitsPerComponent 12 /Interpolate true /OPI << >>", "x");  // 5
  builder.add_stream(image + "/BitsPerComponent 8 /Interpolate 1 /Alternates []", "x");  // 6
  builder.add_stream("/Subtype /Image /Width 1 /Height 1 /ImageMask true /BitsPerComponent 12", "x");  // 7
  builder.add_stream(image + "/BitsPerComponent 8", "x");                             // 8: used as /Mask
  builder.add_stream(image + "/BitsPerComponent 3 /Interpolate 99 0 R", "x");         // 9: never painted
  test::InspectedDocument fixture(builder.bytes());
  ASSERT_TRUE(fixture.loaded());
  auto summary = xobject::inspect(fixture.context(),
                                  reached(fixture, {{4, true}, {5, true}, {6, true}, {7, true}, {8, false, true},
                                                    {9, false, false, false, true}}),
                                  InspectionNeed::Required);
  ASSERT_TRUE(summary) << summary.error().to_string();
  const PdfObjectId four{4, 0}, five{5, 0}, six{6, 0}, eight{8, 0};
  // BPC 16 appears only in the general list and 12 in both. Image mask 7 with BPC 12 and
  // appearance-only object 9 appear in none of these lists.
  EXPECT_EQ(summary->image_bits_per_component,
            (std::vector<RuleFailure>{{"image dictionary has /BitsPerComponent 16", four},
                                      {"image dictionary has /BitsPerComponent 12", five}}));
  EXPECT_EQ(summary->image_bits_per_component_pdfa2,
            (std::vector<RuleFailure>{{"image dictionary has /BitsPerComponent 12", five}}));
  // Object 8, reached as an explicit mask, is checked under the mask rule instead.
  EXPECT_EQ(summary->mask_bits_per_component,
            (std::vector<RuleFailure>{{"image mask dictionary has /BitsPerComponent 8", eight}}));
  // /Interpolate 1 is reported just as /Interpolate true is.
  EXPECT_EQ(summary->image_interpolate,
            (std::vector<RuleFailure>{{"image dictionary /Interpolate is not false", five},
                                      {"image dictionary /Interpolate is not false", six}}));
  EXPECT_EQ(summary->image_opi, (std::vector<RuleFailure>{{"image dictionary contains /OPI", five}}));
  EXPECT_EQ(summary->image_alternates, (std::vector<RuleFailure>{{"image dictionary contains /Alternates", six}}));

  // With NotApplicable, nothing is inspected and the summary is empty.
  auto skipped = xobject::inspect(fixture.context(), reached(fixture, {{4, true}}), InspectionNeed::NotApplicable);
  EXPECT_EQ(*skipped, XObjectSummary{});
}

TEST(Forms, PostScriptOpiAndReferences) {
  auto builder = test::minimal_document(1);
  builder.add_stream("/Subtype /Form /BBox [0 0 1 1] /Subtype2 /PS /OPI << >>", "");  // 4
  builder.add_stream("/Subtype /Form /BBox [0 0 1 1] /PS 6 0 R /Ref << /F (a.pdf) /Page 0 >>", "");  // 5
  builder.add_stream("/Subtype /PS", "0 0 moveto");                                   // 6
  test::InspectedDocument fixture(builder.bytes());
  ASSERT_TRUE(fixture.loaded());
  // Object 4 is reached only through an appearance and is still reported.
  auto summary = xobject::inspect(fixture.context(),
                                  reached(fixture, {{4, false, false, false, true}, {5, true}, {6, true}}),
                                  InspectionNeed::Required);
  ASSERT_TRUE(summary) << summary.error().to_string();
  EXPECT_EQ(summary->form_opi, (std::vector<RuleFailure>{{"Form dictionary contains /OPI", PdfObjectId{4, 0}}}));
  EXPECT_EQ(summary->form_postscript,
            (std::vector<RuleFailure>{{"Form dictionary contains /PS or /Subtype2 /PS", PdfObjectId{4, 0}},
                                      {"Form dictionary contains /PS or /Subtype2 /PS", PdfObjectId{5, 0}}}));
  EXPECT_EQ(summary->form_reference, (std::vector<RuleFailure>{{"Form dictionary contains /Ref", PdfObjectId{5, 0}}}));
  EXPECT_EQ(summary->postscript_xobject, (std::vector<RuleFailure>{{"XObject has /Subtype /PS", PdfObjectId{6, 0}}}));

  // PDF/A-2 reports OPI in a form with PostScript; PDF/A-1 on its own.
  auto rules = [&](ValidationProfile profile) {
    ValidationFailures failures;
    xobject::validate_xobjects(profile, *summary, failures);
    std::vector<std::string> ids;
    for (const ValidationFailure& f : failures.entries) ids.push_back(f.rule_id);
    return ids;
  };
  // PDF/A-2b leaves out the OPI rule for object 4, which also carries PostScript; PDF/A-1b reports
  // it first.
  EXPECT_EQ(rules(ValidationProfile::PdfA2b),
            (std::vector<std::string>{"PDFA1B-FORM-POSTSCRIPT-001", "PDFA1B-FORM-REFERENCE-001",
                                      "PDFA1B-XOBJECT-POSTSCRIPT-001"}));
  EXPECT_EQ(rules(ValidationProfile::PdfA1b),
            (std::vector<std::string>{"PDFA1B-XOBJECT-OPI-001", "PDFA1B-FORM-POSTSCRIPT-001",
                                      "PDFA1B-FORM-REFERENCE-001", "PDFA1B-XOBJECT-POSTSCRIPT-001"}));
}

TEST(Images, Jpeg2000DataIsReadWithinTheDecodeBound) {
  const std::string image = "/Subtype /Image /Width 1 /Height 1 /Filter /JPXDecode";
  auto builder = test::minimal_document(1);
  builder.add_stream(image, jp2(ihdr(3, 7) + colr(1, 0, 16)));                                    // 4: fine
  builder.add_stream(image, jp2(ihdr(2, 7) + colr(1, 0, 19) + colr(4, 0)));                       // 5
  // A /Filter given as an array with /JPXDecode is still read as JPEG 2000.
  builder.add_stream("/Subtype /Image /Width 1 /Height 1 /Filter [/JPXDecode]", codestream({7, 7, 9}));  // 6
  test::InspectedDocument fixture(builder.bytes());
  ASSERT_TRUE(fixture.loaded());
  auto summary = xobject::inspect(fixture.context(), reached(fixture, {{4, true}, {5, true}, {6, true}}),
                                  InspectionNeed::Required);
  ASSERT_TRUE(summary) << summary.error().to_string();
  // jpeg2000_failures is indexed by kind. Object 5 fills the first four entries and object 6 the
  // fifth, while object 4 appears in none.
  const auto& found = summary->jpeg2000_failures;
  const PdfObjectId five{5, 0};
  EXPECT_EQ(found[0], (std::vector<RuleFailure>{{"JPEG2000 image has 2 colour channels", five}}));
  EXPECT_EQ(found[1],
            (std::vector<RuleFailure>{{"JPEG2000 image has an invalid number of APPROX=1 colour specifications", five}}));
  EXPECT_EQ(found[2], (std::vector<RuleFailure>{{"JPEG2000 image has an invalid JPEG2000 colour method", five}}));
  EXPECT_EQ(found[3], (std::vector<RuleFailure>{{"JPEG2000 image uses enumerated colour space 19 (CIEJab)", five}}));
  EXPECT_EQ(found[4],
            (std::vector<RuleFailure>{{"JPEG2000 image has an invalid or inconsistent bit depth", PdfObjectId{6, 0}}}));

  // Object 4's JP2 data is longer than 40 bytes. Decoding it hits the limit, so inspect fails with
  // ContentDecodeLimit and returns no summary.
  SafetyLimits small;
  small.max_decoded_stream_size = 40;
  test::InspectedDocument limited(builder.bytes(), ValidationProfile::PdfA2b, small);
  ASSERT_TRUE(limited.loaded());
  auto error = xobject::inspect(limited.context(), reached(limited, {{4, true}}), InspectionNeed::Required);
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().kind(), PdfErrorKind::ContentDecodeLimit);
}

}  // namespace
}  // namespace vellox
