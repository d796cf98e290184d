#pragma once
// The header facts of JPEG 2000 image data (ISO/IEC 15444-1): the JP2 boxes
// that describe components, bit depths and colour, or the SIZ marker segment
// of a bare codestream. No image data is decoded.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vellox::jpeg2000 {

struct HeaderFacts {
  std::optional<std::uint32_t> channels;  // ihdr NC, or SIZ Csiz
  std::vector<unsigned> depths;           // bits per component, 1..128
  std::vector<std::uint8_t> methods;      // METH of every colr box
  std::size_t approx_one = 0;             // colr boxes with APPROX 1
  std::optional<std::uint32_t> enum_cs;   // EnumCS of the last METH 1 colr box

  friend bool operator==(const HeaderFacts&, const HeaderFacts&) = default;
};

// A bare codestream (starting with the SOC marker FF 4F) is read through
// its SIZ segment, anything else as a sequence of JP2 boxes. Malformed
// structure ends the reading; what was read so far is kept.
HeaderFacts read_header_facts(std::span<const std::uint8_t> data);

// The top-level boxes, and the boxes inside a top-level jp2h header box.
// The contiguous codestream box (jp2c) holds marker segments, not boxes,
// and is never walked.
void parse_jp2_boxes(std::span<const std::uint8_t> data, HeaderFacts& facts);

// The first SIZ marker segment (FF 51) of a codestream.
void parse_j2k_siz(std::span<const std::uint8_t> data, HeaderFacts& facts);

}  // namespace vellox::jpeg2000
