/*
 * Provides UTF-8 helpers: validation, lossy repair, encoding, decoding, and the quoted form used
 * in messages. The shared helper sequence_length applies the well-formed-sequence rules;
 * utf8_lossy, is_valid_utf8 and next_code_point all depend on it, and each handles a failure in
 * its own way. quoted first runs is_valid_utf8 to make its input well-formed, using utf8_lossy
 * where needed, and then walks it with next_code_point. It escapes whatever
 * is_printable_code_point rejects.
 */
#include "vellox_validation/core/text.hpp"

namespace vellox {
namespace {

// Length of the well-formed sequence at `position` (Unicode table 3-7), or 0
// together with the length of the maximal ill-formed prefix in `invalid`.
std::size_t sequence_length(std::string_view s, std::size_t position, std::size_t& invalid) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = at(position);
  // The default of 1 covers a lead byte that cannot start any sequence. Each continuation byte
  // that passes the check below raises the value.
  invalid = 1;
  if (b0 < 0x80) return 1;
  std::size_t need;
  unsigned char low = 0x80, high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    // The tighter second-byte ranges rule out overlong three-byte forms (after E0) and encoded
    // surrogates (after ED).
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    // After F0 the second byte must be at least 0x90 to exclude overlong forms. After F4 it must
    // be at most 0x8F so the value stays at or below U+10FFFF.
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    // This branch rejects lone continuation bytes 80..BF, the overlong leads C0 and C1, and
    // F5..FF.
    return 0;
  }
  for (std::size_t k = 1; k < need; ++k) {
    // A truncated sequence at the end of the input is ill-formed. `invalid` still counts the valid
    // prefix seen so far.
    if (position + k >= s.size()) return 0;
    unsigned char b = at(position + k);
    unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
    if (b < lo || b > hi) return 0;
    // For E2 82 41, the 82 passes and 41 fails, so invalid becomes 2. utf8_lossy then writes one
    // U+FFFD for E2 82 and decodes 41 normally.
    invalid = k + 1;
  }
  return need;
}

}  // namespace

void append_utf8(std::string& out, char32_t c) {
  // Surrogates and values above U+10FFFF cannot be encoded, so they are replaced before the length
  // is chosen.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t invalid = 0;
    std::size_t length = sequence_length(s, i, invalid);
    if (length == 0) {
      out.append("\xEF\xBF\xBD");
      // The loop skips the whole maximal ill-formed prefix, so each bad run yields one
      // replacement, and it always advances by at least one byte.
      i += invalid;
    } else {
      out.append(s.substr(i, length));
      i += length;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // ASCII takes a fast path that avoids calling sequence_length.
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t invalid = 0;
    std::size_t length = sequence_length(s, i, invalid);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

char32_t next_code_point(std::string_view s, std::size_t& position) {
  std::size_t invalid = 0;
  std::size_t length = sequence_length(s, position, invalid);
  if (length == 0) {
    // This skips exactly one byte, unlike utf8_lossy, so a bad run of n bytes yields n
    // replacements.
    position += 1;
    return 0xFFFD;
  }
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[position + k]); };
  char32_t c;
  switch (length) {
    case 1: c = at(0); break;
    case 2: c = ((at(0) & 0x1F) << 6) | (at(1) & 0x3F); break;
    case 3: c = ((at(0) & 0x0F) << 12) | ((at(1) & 0x3F) << 6) | (at(2) & 0x3F); break;
    default: c = ((at(0) & 0x07) << 18) | ((at(1) & 0x3F) << 12) | ((at(2) & 0x3F) << 6) | (at(3) & 0x3F); break;
  }
  position += length;
  return c;
}

}  // namespace vellox

namespace vellox {

bool is_printable_code_point(char32_t c) {
  // Rejects C0 controls, DEL and the C1 controls.
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;  // Cc
  switch (c) {
    case 0x00A0: case 0x00AD: case 0x061C: case 0x1680: case 0x180E: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000: case 0xFEFF: case 0xFFF9: case 0xFFFA: case 0xFFFB:
      return false;
    default:
      break;
  }
  if (c >= 0x0600 && c <= 0x0605) return false;   // Arabic number signs (Cf)
  if (c >= 0x2000 && c <= 0x200F) return false;   // spaces, zero-width and direction marks
  if (c >= 0x202A && c <= 0x202E) return false;   // embedding controls
  if (c >= 0x2060 && c <= 0x206F) return false;   // invisible operators and controls
  if (c >= 0xE000 && c <= 0xF8FF) return false;   // private use
  if (c >= 0xFDD0 && c <= 0xFDEF) return false;   // noncharacters
  // Rejects the last two code points of every plane. For example, 0x1FFFE & 0xFFFE == 0xFFFE.
  if ((c & 0xFFFE) == 0xFFFE) return false;       // U+xxFFFE, U+xxFFFF
  if (c >= 0xE0000 && c <= 0xE007F) return false; // tags
  if (c >= 0xF0000) return false;                 // supplementary private use
  return true;
}

std::string list_form(std::span<const std::string> values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += ", ";
    out += quoted(values[i]);
  }
  return out + "]";
}

std::string quoted(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  // Valid text is read in place. Invalid text is first repaired, so next_code_point never reaches
  // its error path below.
  std::string checked = is_valid_utf8(text) ? std::string() : utf8_lossy(text);
  // The repaired string is never empty when the input was invalid, because it holds at least one
  // U+FFFD.
  std::string_view valid = checked.empty() ? text : std::string_view(checked);
  std::size_t position = 0;
  while (position < valid.size()) {
    std::size_t start = position;
    char32_t c = next_code_point(valid, position);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    if (is_printable_code_point(c)) {
      // A printable character keeps its original UTF-8 bytes rather than being re-encoded.
      out.append(valid.substr(start, position - start));
      continue;
    }
    out += "\\u{";
    bool started = false;
    for (int shift = 20; shift >= 0; shift -= 4) {
      unsigned digit = (c >> shift) & 0xF;
      if (digit || started || shift == 0) {
        out.push_back(hex[digit]);
        started = true;
      }
    }
    out += "}";
  }
  return out + "\"";
}

}  // namespace vellox
