/*
 * Reads the few ICC header fields that PDF/A cares about and tests them against the input-profile
 * and output-intent rules. parse fills an IccHeader from bytes 8, 9 and 12 to 19, and the four
 * conforms methods judge only that value, so they mean nothing unless parse succeeded.
 */
#include "vellox_validation/document/icc_header.hpp"

#include <algorithm>
#include <initializer_list>

#include "vellox_validation/core/text.hpp"

namespace vellox {

std::optional<IccHeader> IccHeader::parse(std::span<const std::uint8_t> bytes) {
  // Fewer than 20 bytes gives nothing, which also keeps every index read below (at most 19) in
  // range.
  if (bytes.size() < 20) return std::nullopt;
  auto field = [&](std::size_t at) {
    std::string text;
    for (std::size_t i = at; i < at + 4; ++i) append_utf8(text, bytes[i]);
    return text;
  };
  // Byte 8 is the major version; the minor version is the high nibble of byte 9, so a byte 9 of
  // 0x20 gives minor 2 and the low nibble is dropped.
  return IccHeader{field(12), field(16), bytes[8], static_cast<std::uint8_t>(bytes[9] >> 4)};
}

namespace {
// The match is exact, so padding counts: "RGB " matches only with its trailing space.
bool one_of(const std::string& value, std::initializer_list<std::string_view> options) {
  return std::find(options.begin(), options.end(), value) != options.end();
}
}  // namespace

bool IccHeader::conforms_to_pdfa_1_input_profile() const {
  // PDF/A-1 accepts major versions up to 2 only.
  return one_of(device_class, {"prtr", "mntr", "scnr", "spac"}) &&
         one_of(color_space, {"RGB ", "CMYK", "GRAY", "Lab "}) && version_major < 3;
}
bool IccHeader::conforms_to_pdfa_2_input_profile() const {
  // PDF/A-2 widens the major version to at most 4; the classes and color spaces are the same as
  // for PDF/A-1.
  return one_of(device_class, {"prtr", "mntr", "scnr", "spac"}) &&
         one_of(color_space, {"RGB ", "CMYK", "GRAY", "Lab "}) && version_major < 5;
}
bool IccHeader::conforms_to_pdfa_1_output_intent() const {
  // Output intents allow fewer classes and color spaces than input profiles, with no "Lab ".
  return one_of(device_class, {"prtr", "mntr"}) && one_of(color_space, {"RGB ", "CMYK", "GRAY"}) &&
         version_major < 3;
}
bool IccHeader::conforms_to_pdfa_2_output_intent() const {
  return one_of(device_class, {"prtr", "mntr"}) && one_of(color_space, {"RGB ", "CMYK", "GRAY"}) &&
         version_major < 5;
}
}  // namespace vellox
