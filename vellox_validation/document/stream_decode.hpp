#pragma once
// Bounded stream decoding, and the run's cache of decoded streams with the
// budget that every execution of decoded content is charged against.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/limits.hpp"
#include "vellox_validation/core/object_id.hpp"
#include "vellox_validation/reader/reader.hpp"

namespace vellox {

// ASCIIHexDecode by hand (only when the stream's Filter is that one name):
// nothing for other streams, the bytes, or the decode error.
std::optional<std::expected<std::vector<std::uint8_t>, reader::DecodeError>> decode_ascii_hex_stream(
    const reader::Object& stream, std::uint64_t limit);

// The stream's data with every filter undone (up to RunLength), at most
// `limit` bytes. A filter the reader cannot undo is an error ("the stream's
// filter cannot be decoded"), not the stored bytes.
std::expected<std::vector<std::uint8_t>, reader::DecodeError> decode_stream(const reader::Object& stream,
                                                                           std::uint64_t limit);

// The decoded streams of one run, keyed by object: each indirect stream is
// decoded at most once (within max_decoded_stream_size), and a failed decode
// is remembered as well. Separately, `charge` counts decoded bytes against
// max_total_decoded_content_size once per execution: content that runs a
// million times costs a million times, however often it was decoded.
class DecodedStreamCache {
 public:
  using Outcome = std::expected<std::vector<std::uint8_t>, reader::DecodeError>;

  explicit DecodedStreamCache(const SafetyLimits& limits)
      : max_stream_size_(limits.max_decoded_stream_size), max_total_(limits.max_total_decoded_content_size) {}
  DecodedStreamCache(const DecodedStreamCache&) = delete;
  DecodedStreamCache& operator=(const DecodedStreamCache&) = delete;

  // The outcome for `stream`, decoded on first request. A direct stream has
  // no identity and is decoded afresh into `scratch`. The reference stays
  // valid for the run (or until `scratch` changes).
  const Outcome& decoded(const reader::Object& stream, Outcome& scratch);

  // Adds `bytes` to the run's executed-content total; the error
  // TotalContentDecodeLimit when it would pass the bound.
  Result<void> charge(std::uint64_t bytes);
  std::uint64_t charged() const { return charged_; }
  // How many streams were actually decoded (cache misses).
  std::size_t decode_count() const { return decode_count_; }

 private:
  std::uint64_t max_stream_size_;
  std::uint64_t max_total_;
  std::map<PdfObjectId, Outcome> streams_;
  std::uint64_t charged_ = 0;
  std::size_t decode_count_ = 0;
};

}  // namespace vellox
