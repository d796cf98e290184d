#include "vellox_validation/content/jpeg2000.hpp"

#include <algorithm>

namespace vellox::jpeg2000 {

namespace {

std::uint32_t big_endian_32(std::span<const std::uint8_t> data, std::size_t at) {
  return static_cast<std::uint32_t>(data[at]) << 24 | static_cast<std::uint32_t>(data[at + 1]) << 16 |
         static_cast<std::uint32_t>(data[at + 2]) << 8 | data[at + 3];
}

std::uint16_t big_endian_16(std::span<const std::uint8_t> data, std::size_t at) {
  return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
}

bool box_type_is(std::span<const std::uint8_t> data, std::size_t at, const char (&type)[5]) {
  return std::equal(type, type + 4, data.begin() + static_cast<std::ptrdiff_t>(at));
}

// Bits per component are stored minus one, with the sign in the top bit.
unsigned depth_of(std::uint8_t stored) { return static_cast<unsigned>(stored & 0x7F) + 1; }

// One box sequence. `top_level` lets a jp2h box be entered, once.
void parse_boxes(std::span<const std::uint8_t> data, HeaderFacts& facts, bool top_level) {
  std::size_t at = 0;
  while (data.size() - at >= 8) {
    const std::uint32_t length = big_endian_32(data, at);
    // LBox 0 (up to the end) and 1 (an 8-byte XLBox follows) end the walk,
    // as does a box that claims more bytes than there are.
    if (length < 8 || length > data.size() - at) return;
    const std::size_t content = at + 8;
    if (box_type_is(data, at + 4, "ihdr") && length >= 19) {
      facts.channels = big_endian_16(data, content + 8);
      facts.depths.push_back(depth_of(data[content + 10]));
    } else if (box_type_is(data, at + 4, "colr") && length >= 11) {
      const std::uint8_t method = data[content];
      facts.methods.push_back(method);
      if (data[content + 2] == 1) ++facts.approx_one;
      if (length >= 15 && method == 1) facts.enum_cs = big_endian_32(data, content + 3);
    } else if (top_level && box_type_is(data, at + 4, "jp2h")) {
      parse_boxes(data.subspan(content, length - 8), facts, false);
    }
    at += length;
  }
}

}  // namespace

void parse_jp2_boxes(std::span<const std::uint8_t> data, HeaderFacts& facts) { parse_boxes(data, facts, true); }

void parse_j2k_siz(std::span<const std::uint8_t> data, HeaderFacts& facts) {
  constexpr std::uint8_t marker[] = {0xFF, 0x51};
  auto found = std::search(data.begin(), data.end(), std::begin(marker), std::end(marker));
  if (found == data.end()) return;
  const std::size_t at = static_cast<std::size_t>(found - data.begin());
  if (data.size() - at < 4) return;
  // Lsiz counts itself and the fixed fields (38 bytes) before the
  // per-component triples.
  const std::size_t segment_length = big_endian_16(data, at + 2);
  if (segment_length < 2 || segment_length - 2 <= 35 || segment_length > data.size() - at - 2) return;
  const std::size_t segment_end = at + 2 + segment_length;
  const std::uint16_t components = big_endian_16(data, at + 38);
  facts.channels = components;
  for (std::size_t i = 0; i < components; ++i) {
    const std::size_t ssiz = at + 40 + 3 * i;
    if (ssiz >= segment_end) break;
    facts.depths.push_back(depth_of(data[ssiz]));
  }
}

HeaderFacts read_header_facts(std::span<const std::uint8_t> data) {
  HeaderFacts facts;
  if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0x4F) {
    parse_j2k_siz(data, facts);
  } else {
    parse_jp2_boxes(data, facts);
  }
  return facts;
}

}  // namespace vellox::jpeg2000
