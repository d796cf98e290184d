#pragma once
// Simple-font encodings: the four predefined base encodings of ISO 32000-1
// Annex D, a font's /Encoding with its /Differences, and the glyph names a
// Type 3 font's shown bytes select. Shared by content execution (Type 3
// glyph procedures) and the font checks.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/reader/reader.hpp"

namespace vellox {

// The values are stable.
enum class PredefinedEncoding : std::uint8_t { Standard, MacRoman, MacExpert, WinAnsi };

// StandardEncoding, MacRomanEncoding, MacExpertEncoding, WinAnsiEncoding;
// any other name gives nothing.
std::optional<PredefinedEncoding> predefined_encoding_from_pdf_name(std::string_view name);

// The glyph name a predefined encoding assigns to `code` (Annex D, with
// MacRoman 0xCA = space and WinAnsi defined for every code 0x20-0xFF).
std::optional<std::string_view> glyph_name(PredefinedEncoding encoding, std::uint8_t code);

// The Unicode character of the glyph that MacRomanEncoding or
// WinAnsiEncoding assigns to `code`; nothing for an unassigned code and for
// the other two encodings.
std::optional<char32_t> predefined_unicode(PredefinedEncoding encoding, std::uint8_t code);

// A simple font's /Encoding as read from its dictionary.
struct SimpleFontEncoding {
  std::map<std::uint8_t, std::string> differences;  // from /Differences
  std::optional<PredefinedEncoding> base;

  // The /Differences name, else the base table's, else nothing.
  std::optional<std::string_view> glyph_name(std::uint8_t code) const;

  friend bool operator==(const SimpleFontEncoding&, const SimpleFontEncoding&) = default;
};

// Reads /Encoding (a name, or a dictionary with /BaseEncoding and
// /Differences); anything else gives no base and no differences. Only the
// reference-depth bound is an error.
Result<SimpleFontEncoding> simple_font_encoding(const reader::Document* document, const reader::Object& font,
                                                std::uint64_t max_depth);

// The glyph names that `bytes` select in a Type 3 font (bytes without a
// name left out): the /CharProcs entries that showing them runs.
Result<std::set<std::string>> type3_glyph_names(const reader::Document* document, const reader::Object& font,
                                                std::string_view bytes, std::uint64_t max_depth);
// The same with the font's encoding already read (a font shows text many
// times; its /Encoding is read once).
std::set<std::string> type3_glyph_names(const SimpleFontEncoding& encoding, std::string_view bytes);

}  // namespace vellox
