#pragma once
// ICC profile headers (ICC.1:2004-10, 7.2): the fields that decide whether a
// profile may serve as a PDF/A input profile or output intent.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vellox {

// The first 20 bytes of an ICC profile header that the PDF/A rules look at.
struct IccHeader {
  std::string device_class;  // four characters, bytes 12..15
  std::string color_space;   // four characters, bytes 16..19
  std::uint8_t version_major = 0;
  std::uint8_t version_minor = 0;

  static std::optional<IccHeader> parse(std::span<const std::uint8_t> bytes);
  bool conforms_to_pdfa_1_input_profile() const;
  bool conforms_to_pdfa_2_input_profile() const;
  bool conforms_to_pdfa_1_output_intent() const;
  bool conforms_to_pdfa_2_output_intent() const;

  friend bool operator==(const IccHeader&, const IccHeader&) = default;
};

}  // namespace vellox
