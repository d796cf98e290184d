/*
 * Decodes stream data under a byte limit and keeps one run's decoded streams. decode_stream
 * handles a lone ASCIIHexDecode filter itself and hands every other stream to the reader at the
 * Specialized level. It treats a stream the reader leaves filtered as an error. DecodedStreamCache
 * memoises each indirect stream's outcome by object id, failures included. Its charge total is a
 * separate budget that callers add to on each execution.
 */
#include "vellox_validation/document/stream_decode.hpp"

#include "vellox_validation/core/format.hpp"

namespace vellox {

std::optional<std::expected<std::vector<std::uint8_t>, reader::DecodeError>> decode_ascii_hex_stream(
    const reader::Object& stream, std::uint64_t limit) {
  auto filter = stream.get("Filter");
  // An array of filters, or any other name, yields nothing here, so decode_stream falls through to
  // the reader.
  if (!filter || !filter->is_name("ASCIIHexDecode")) return std::nullopt;
  using Out = std::expected<std::vector<std::uint8_t>, reader::DecodeError>;
  std::vector<std::uint8_t> raw = stream.raw_data();
  std::vector<std::uint8_t> out;
  auto limit_exceeded = [&] {
    return reader::DecodeError{true, format("decoded stream exceeds configured limit of {} bytes", limit)};
  };
  int high = -1;
  auto nibble = [](std::uint8_t c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  auto emit = [&](std::uint8_t byte) -> bool {
    // The limit is checked before each byte, so the output never exceeds it; a limit of 0 fails on
    // the first decoded byte.
    if (out.size() >= limit) return false;
    out.push_back(byte);
    return true;
  };
  for (std::uint8_t c : raw) {
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') continue;
    if (c == '>') break;
    int value = nibble(c);
    if (value < 0) return Out(std::unexpect, reader::DecodeError{false, "invalid ASCII hexadecimal stream"});
    if (high < 0) {
      high = value;
    } else {
      // Two digits form one byte, high digit first: '4' then '1' gives 0x41.
      if (!emit(static_cast<std::uint8_t>(high << 4 | value))) {
        return Out(std::unexpect, limit_exceeded());
      }
      high = -1;
    }
  }
  // An odd final digit is padded with a zero low digit, so a trailing 'A' gives 0xA0.
  if (high >= 0 && !emit(static_cast<std::uint8_t>(high << 4))) {
    return Out(std::unexpect, limit_exceeded());
  }
  return Out(std::move(out));
}

std::expected<std::vector<std::uint8_t>, reader::DecodeError> decode_stream(const reader::Object& stream,
                                                                           std::uint64_t limit) {
  if (auto hex = decode_ascii_hex_stream(stream, limit)) return std::move(*hex);
  auto decoded = stream.decode(limit, reader::DecodeLevel::Specialized);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  if (!decoded->filtered) {
    return std::unexpected(reader::DecodeError{false, "the stream's filter cannot be decoded"});
  }
  return std::move(decoded->data);
}

const DecodedStreamCache::Outcome& DecodedStreamCache::decoded(const reader::Object& stream, Outcome& scratch) {
  auto id = stream.object_id();
  if (!id) {
    ++decode_count_;
    scratch = decode_stream(stream, max_stream_size_);
    return scratch;
  }
  auto found = streams_.find(*id);
  if (found != streams_.end()) return found->second;
  ++decode_count_;
  return streams_.emplace(*id, decode_stream(stream, max_stream_size_)).first->second;
}

Result<void> DecodedStreamCache::charge(std::uint64_t bytes) {
  const std::uint64_t bound = max_total_;
  // Testing charged_ > bound first keeps bound - charged_ from wrapping. With bound 100 and 60
  // charged, 40 bytes bring the total to 100, and any further byte fails with the total unchanged.
  if (charged_ > bound || bytes > bound - charged_) {
    return std::unexpected(PdfError::total_content_decode_limit(bound));
  }
  charged_ += bytes;
  return {};
}

}  // namespace vellox
