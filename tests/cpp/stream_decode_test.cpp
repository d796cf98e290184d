/*
 * Tests the decoded-stream cache, which stores each stream's decode result, failures included, so
 * that a repeated request for the same object does not decode it again, and which turns a result
 * over the size limit into a limit error. A separate running total is charged for every execution
 * of decoded content; a charge that would pass the total limit is refused and leaves the total
 * unchanged.
 */
#include <gtest/gtest.h>

#include "tests/support/loaded_document.hpp"
#include "vellox_validation/document/stream_decode.hpp"

namespace vellox {
namespace {

using Loaded = test::LoadedDocument;
Loaded load(const test::PdfBuilder& builder) { return test::load_document(builder); }

TEST(DecodedStreamCache, EachStreamDecodedOnceAndFailuresRemembered) {
  test::PdfBuilder builder;
  builder.add("<< /Type /Catalog >>");
  builder.add_stream("/Filter /ASCIIHexDecode", "616263>");   // 2: "abc"
  builder.add_stream("/Filter /ASCIIHexDecode", "61zz>");     // 3: corrupt
  builder.add_stream("/Filter /JBIG2Decode", "raw");          // 4: not decodable here
  Loaded loaded = load(builder);
  SafetyLimits limits;
  DecodedStreamCache cache(limits);
  DecodedStreamCache::Outcome scratch;

  // Three streams over three rounds make nine requests.
  for (int round = 0; round < 3; ++round) {
    const auto& good = cache.decoded(loaded.object(2), scratch);
    ASSERT_TRUE(good);
    EXPECT_EQ(std::string(good->begin(), good->end()), "abc");
    const auto& corrupt = cache.decoded(loaded.object(3), scratch);
    ASSERT_FALSE(corrupt);
    EXPECT_FALSE(corrupt.error().limit_exceeded);
    const auto& undecodable = cache.decoded(loaded.object(4), scratch);
    ASSERT_FALSE(undecodable);
    EXPECT_EQ(undecodable.error().message, "the stream's filter cannot be decoded");
  }
  // Nine requests but only three decodes, so cached failures are served without decoding again,
  // just like cached successes.
  EXPECT_EQ(cache.decode_count(), 3u);

  // A limit of 2 is below the 3 bytes of "abc", so a fresh cache fails on the same stream with
  // limit_exceeded set, unlike the corrupt stream above.
  limits.max_decoded_stream_size = 2;
  DecodedStreamCache small(limits);
  const auto& over = small.decoded(loaded.object(2), scratch);
  ASSERT_FALSE(over);
  EXPECT_TRUE(over.error().limit_exceeded);
}

// Every execution is charged, however often the same bytes were decoded:
// the budget ends a run that executes one stream many times.
TEST(DecodedStreamCache, ChargesEveryExecutionAgainstTheTotal) {
  SafetyLimits limits;
  limits.max_total_decoded_content_size = 10;
  DecodedStreamCache cache(limits);
  EXPECT_TRUE(cache.charge(4));
  EXPECT_TRUE(cache.charge(6));
  EXPECT_EQ(cache.charged(), 10u);
  // 4 + 6 fills the budget of 10 exactly; one more byte would make 11 and is refused.
  auto over = cache.charge(1);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind(), PdfErrorKind::TotalContentDecodeLimit);
  // The refused charge is not added to the total.
  EXPECT_EQ(cache.charged(), 10u);

  DecodedStreamCache unlimited(SafetyLimits::unlimited());
  // With no limit the total can reach UINT64_MAX exactly; the third charge would pass 64 bits and
  // is refused.
  EXPECT_TRUE(unlimited.charge(UINT64_MAX - 1));
  EXPECT_TRUE(unlimited.charge(1));
  EXPECT_FALSE(unlimited.charge(1));
}

}  // namespace
}  // namespace vellox
