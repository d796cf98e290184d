/*
 * Turns XMP packet bytes into UTF-8 text for the XML parser and repairs characters that XML 1.0
 * text cannot hold. decode_xmp_bytes picks UTF-32 or UTF-16 from a byte order mark or from the
 * pattern of zero bytes at the start. Otherwise it treats the bytes as UTF-8, falling back to a
 * Windows-1252 reading when they are not valid UTF-8. repair_xml_controls replaces forbidden
 * control characters, and short character references to them, with spaces; it runs on the fallback
 * path here and again in the parser's retry. actual_encoding_is_utf8 judges the raw bytes by their
 * first two.
 */
#include "vellox_validation/metadata/xmp_text.hpp"

#include <array>

#include "vellox_validation/core/text.hpp"

namespace vellox::metadata {
namespace {

// Windows-1252 bytes 80 to 9F; the five bytes the code page leaves
// undefined read as a space.
constexpr std::array<char16_t, 32> windows_1252_high = {
    0x20AC, 0x0020, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x0020, 0x017D, 0x0020, 0x0020, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0020, 0x017E, 0x0178,
};

// Appended for a trailing partial code unit in the UTF-32 and UTF-16 decoders.
constexpr char32_t replacement = 0xFFFD;

std::string_view as_chars(std::span<const std::uint8_t> bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Continuation bytes a lead byte announces: its leading one bits less one.
std::size_t announced_continuations(std::uint8_t lead) {
  std::size_t ones = 0;
  while (ones < 8 && (lead & (0x80 >> ones)) != 0) ++ones;
  // Lead bytes 0xC0 to 0xDF have two leading ones and give 1, and 0xE0 to 0xEF give 2; 0xFF has
  // eight and gives 7. The caller passes only bytes of 0xC0 and above, so ones is at least 2.
  return ones - 1;
}

// Bytes that are not UTF-8: sequences of the right shape are kept (and
// judged below), every other high byte is read as Windows-1252.
std::string reread_as_windows_1252(std::string_view bytes) {
  std::string out;
  // Half again is reserved because a byte read alone grows from one byte to two or three in UTF-8.
  out.reserve(bytes.size() + bytes.size() / 2);
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b <= 0x7F) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // Bytes 0x80 to 0xBF are stray continuation bytes and always take the single-byte path.
    if (b >= 0xC0) {
      std::size_t need = announced_continuations(b);
      std::size_t k = 1;
      while (k <= need && i + k < bytes.size() && (static_cast<std::uint8_t>(bytes[i + k]) & 0xC0) == 0x80) ++k;
      // A complete sequence is copied unchanged whatever it encodes; decode_xmp_bytes passes the
      // result through utf8_lossy next.
      if (k == need + 1) {
        out.append(bytes.substr(i, need + 1));
        i += need + 1;
        continue;
      }
    }
    // Bytes A0 to FF map to the same code point, and 80 to 9F go through the table. Example: in
    // "caf\xE9", E9 announces two continuations but none follow, so it is appended as U+00E9, two
    // bytes in UTF-8.
    append_utf8(out, b >= 0xA0 ? char32_t{b} : char32_t{windows_1252_high[b - 0x80]});
    ++i;
  }
  return out;
}

constexpr bool is_forbidden_control(std::uint32_t c) {
  // Tab, line feed and carriage return are the C0 controls left out, and 127 is included.
  return c <= 8 || c == 11 || c == 12 || (c >= 14 && c <= 31) || c == 127;
}

bool is_decimal(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_decimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The length of a short reference to a forbidden control at `position`
// ("&#" 1-5 digits ";" or "&#x" 1-4 hex digits ";"), or 0.
std::size_t forbidden_reference_length(std::string_view text, std::size_t position) {
  std::string_view rest = text.substr(position);
  if (!rest.starts_with("&#")) return 0;
  // Only a lowercase 'x' starts a hex reference; "&#X" is read as decimal and stops at the 'X'.
  bool hex = rest.size() > 2 && rest[2] == 'x';
  std::size_t start = hex ? 3 : 2;
  std::size_t max_digits = hex ? 4 : 5;
  std::size_t end = start;
  std::uint32_t value = 0;
  // One digit more than allowed is read so that a longer run is recognized and rejected. Six
  // decimal or five hex digits fit in 32 bits.
  while (end < rest.size() && end - start < max_digits + 1 && (hex ? is_hex(rest[end]) : is_decimal(rest[end]))) {
    char c = rest[end];
    // OR-ing with 0x20 lowercases an ASCII letter, so 'A' and 'a' both give 10.
    std::uint32_t digit = is_decimal(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * (hex ? 16 : 10) + digit;
    ++end;
  }
  std::size_t digits = end - start;
  // Example: "&#00001;" reads five digits with value 1 and gives 8; "&#000001;" reads six digits
  // and gives 0; "&#x1F;" gives 6.
  if (digits == 0 || digits > max_digits || end >= rest.size() || rest[end] != ';') return 0;
  // The length covers the whole reference, from '&' through ';'. A reference to an allowed
  // character such as "&#9;" gives 0.
  return is_forbidden_control(value) ? end + 1 : 0;
}

}  // namespace

std::string decode_utf32(std::span<const std::uint8_t> bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size() / 4 + 3);
  std::size_t i = 0;
  // Only whole four-byte units are read here; a remainder of one to three bytes becomes a single
  // U+FFFD after the loop.
  for (; i + 4 <= bytes.size(); i += 4) {
    std::uint32_t c = big_endian ? (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                                       (std::uint32_t{bytes[i + 2]} << 8) | bytes[i + 3]
                                 : (std::uint32_t{bytes[i + 3]} << 24) | (std::uint32_t{bytes[i + 2]} << 16) |
                                       (std::uint32_t{bytes[i + 1]} << 8) | bytes[i];
    append_utf8(out, c);  // surrogates and values past U+10FFFF become U+FFFD
  }
  if (i < bytes.size()) append_utf8(out, replacement);
  return out;
}

std::string decode_utf16(std::span<const std::uint8_t> bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t k) -> char32_t {
    return big_endian ? (char32_t{bytes[2 * k]} << 8) | bytes[2 * k + 1] : (char32_t{bytes[2 * k + 1]} << 8) | bytes[2 * k];
  };
  for (std::size_t k = 0; k < units; ++k) {
    char32_t u = unit(k);
    // A high surrogate pairs only with a low surrogate in the next unit; as the last unit it is
    // written alone.
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
      char32_t low = unit(k + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++k;
        continue;
      }
    }
    append_utf8(out, u);  // an unpaired surrogate becomes U+FFFD
  }
  // An odd final byte cannot form a unit and becomes one U+FFFD.
  if (bytes.size() % 2 != 0) append_utf8(out, replacement);
  return out;
}

std::string decode_xmp_bytes(std::span<const std::uint8_t> bytes) {
  std::size_t n = bytes.size();
  if (n >= 4) {
    // The UTF-32 checks come before the UTF-16 ones, so FF FE 00 00 is read as little-endian
    // UTF-32 even though it also begins with the UTF-16 mark. A mark that is found is cut off with
    // subspan.
    if (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0xFE && bytes[3] == 0xFF) return decode_utf32(bytes.subspan(4), true);
    // Without a mark, three leading zero bytes mean big-endian UTF-32 of an ASCII character, and a
    // nonzero byte followed by two zeros means little-endian.
    if (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0) return decode_utf32(bytes, true);
    if (bytes[0] == 0xFF && bytes[1] == 0xFE && bytes[2] == 0 && bytes[3] == 0) {
      return decode_utf32(bytes.subspan(4), false);
    }
    if (bytes[0] != 0 && bytes[1] == 0 && bytes[2] == 0) return decode_utf32(bytes, false);
  }
  if (n >= 2) {
    if (bytes[0] == 0xFE && bytes[1] == 0xFF) return decode_utf16(bytes.subspan(2), true);
    // Example: "<?" in big-endian UTF-16 is 00 3C 00 3F. The UTF-32 tests fail at the second byte,
    // and a zero followed by a nonzero byte selects big-endian UTF-16.
    if (bytes[0] == 0 && bytes[1] != 0) return decode_utf16(bytes, true);
    if (bytes[0] == 0xFF && bytes[1] == 0xFE) return decode_utf16(bytes.subspan(2), false);
    if (bytes[0] != 0 && bytes[1] == 0) return decode_utf16(bytes, false);
  }
  std::string_view text = as_chars(bytes);
  // A UTF-8 byte order mark is dropped; valid UTF-8 is then returned as it is, without the control
  // repair.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (is_valid_utf8(text)) return std::string(text);
  // Only text that is not valid UTF-8 goes through the Windows-1252 reading and the control
  // repair.
  return repair_xml_controls(utf8_lossy(reread_as_windows_1252(text)));
}

bool actual_encoding_is_utf8(std::span<const std::uint8_t> bytes) {
  // Fewer than two bytes leave nothing to judge and count as UTF-8.
  if (bytes.size() < 2) return true;
  // A leading zero byte matches the big-endian UTF-16 and UTF-32 patterns.
  if (bytes[0] == 0) return false;
  // Among high first bytes only EF, the first byte of the UTF-8 byte order mark, counts; the FE
  // and FF marks give false.
  if (bytes[0] >= 0x80) return bytes[0] == 0xEF;
  // An ASCII first byte followed by a zero is the little-endian wide pattern.
  return bytes[1] != 0;
}

std::string repair_xml_controls(std::string_view text) {
  // Every character concerned is ASCII, and ASCII bytes never occur inside
  // a multi-byte UTF-8 sequence, so a byte pass is a code-point pass.
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '&') {
      // A short reference to a forbidden control becomes one space, just as the raw control does.
      // Example: "a&#1;b" becomes "a b".
      if (std::size_t length = forbidden_reference_length(text, i); length != 0) {
        out.push_back(' ');
        i += length;
        continue;
      }
    }
    auto c = static_cast<std::uint8_t>(text[i]);
    // DEL and the other forbidden controls become spaces, while tab, line feed and carriage return
    // are kept.
    out.push_back(is_forbidden_control(c) ? ' ' : text[i]);
    ++i;
  }
  return out;
}

}  // namespace vellox::metadata
