#pragma once
// From the bytes of an XMP packet to the UTF-8 text the XML reader parses.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vellox::metadata {

// The packet as UTF-8 text. UTF-32 and UTF-16 are recognised by a byte-order
// mark or by the zero bytes of the packet's first ASCII character; anything
// else is UTF-8 (a UTF-8 mark is dropped). Bytes that are not UTF-8 are read
// as Windows-1252. Nothing here fails: undecodable units become U+FFFD.
std::string decode_xmp_bytes(std::span<const std::uint8_t> bytes);

// Four bytes per code point; surrogates, values past U+10FFFF and a short
// final group become U+FFFD.
std::string decode_utf32(std::span<const std::uint8_t> bytes, bool big_endian);
// Code units in the given byte order; an odd final byte and unpaired
// surrogates become U+FFFD.
std::string decode_utf16(std::span<const std::uint8_t> bytes, bool big_endian);

// Whether the packet's bytes are UTF-8, judged from its first two bytes.
bool actual_encoding_is_utf8(std::span<const std::uint8_t> bytes);

// XML 1.0 forbids the C0 controls other than TAB, LF and CR, and DEL is
// commonly rejected too: each, written raw or as a short character
// reference ("&#1;", "&#x1F;"), becomes one space.
std::string repair_xml_controls(std::string_view text);

}  // namespace vellox::metadata
