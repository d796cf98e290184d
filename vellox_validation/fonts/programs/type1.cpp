/*
 * Reads a Type 1 font program. Type1Program::parse unwraps PFB segments if there are any, splits
 * the text at the first "eexec", reads the Encoding from the clear part, and decrypts the rest
 * with the eexec key. It then walks the CharStrings dictionary with Cursor, decrypting each
 * charstring again with the charstring key and taking its advance from the leading hsbw or sbw.
 * The PFB unwrapping, hex decoding, decryption and integer parsing sit outside the anonymous
 * namespace.
 */
#include "vellox_validation/fonts/programs/type1.hpp"

#include <algorithm>

#include "vellox_validation/core/text.hpp"

namespace vellox::font_programs {

namespace {

bool is_blank(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; }
// A name ends at a blank, a comment or any PostScript delimiter.
bool ends_name(std::uint8_t c) {
  return is_blank(c) || c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' ||
         c == ']' || c == '{' || c == '}';
}
int hex_digit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view as_text(Bytes data) { return {reinterpret_cast<const char*>(data.data()), data.size()}; }

// A cursor over the decrypted private part.
struct Cursor {
  // text is the whole decrypted dictionary; at only moves forward.
  std::string_view text;
  std::size_t at = 0;

  void skip_blanks() {
    while (at < text.size()) {
      const auto c = static_cast<std::uint8_t>(text[at]);
      if (is_blank(c)) {
        ++at;
      } else if (c == '%') {
        while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
      } else {
        break;
      }
    }
  }
  // Returns a single bracket or brace, or else a run up to the next delimiter with any leading '/'
  // kept. It returns empty at the end and at a delimiter such as '(' or '<', where neither branch
  // advances.
  std::string_view token() {
    skip_blanks();
    const std::size_t start = at;
    if (at < text.size() && (text[at] == '{' || text[at] == '}' || text[at] == '[' || text[at] == ']')) {
      ++at;
      return text.substr(start, 1);
    }
    if (at < text.size() && text[at] == '/') ++at;
    while (at < text.size() && !ends_name(static_cast<std::uint8_t>(text[at]))) ++at;
    return text.substr(start, at - start);
  }
};

// The operators that read a charstring's binary data after its length.
// Fonts spell them RD or -| (and the definitions' closers ND/|-, NP/|).
bool is_read_data_operator(std::string_view token) { return token == "RD" || token == "-|"; }

// Decodes the leading numbers of a Type 1 charstring up to its first
// operator; hsbw (13) gives its second operand, sbw (12 7) its third.
std::optional<double> charstring_advance(Bytes charstring) {
  std::vector<double> operands;
  std::size_t at = 0;
  while (at < charstring.size()) {
    const std::uint8_t v = charstring[at++];
    // Byte 139 pushes 0 and byte 32 pushes -107.
    if (v >= 32 && v <= 246) {
      operands.push_back(v - 139.0);
    } else if (v >= 247 && v <= 250) {
      if (at >= charstring.size()) return std::nullopt;
      // Two-byte positives: 247,0 gives 108 and 250,255 gives 1131.
      operands.push_back((v - 247) * 256.0 + charstring[at++] + 108);
    } else if (v >= 251 && v <= 254) {
      if (at >= charstring.size()) return std::nullopt;
      // Mirror of the positives: 251,0 gives -108.
      operands.push_back(-(v - 251) * 256.0 - charstring[at++] - 108);
    } else if (v == 255) {
      // 255 is followed by a 32-bit big-endian two's-complement number.
      auto value = read_u32(charstring, at);
      if (!value) return std::nullopt;
      at += 4;
      operands.push_back(static_cast<std::int32_t>(*value));
    } else if (v == 13) {
      // hsbw takes sbx then wx.
      if (operands.size() >= 2) return operands[1];
      return std::nullopt;
    } else if (v == 12) {
      // The sbw escape is 12 7, with operands sbx, sby, wx, wy.
      if (at < charstring.size() && charstring[at] == 7 && operands.size() >= 3) return operands[2];
      return std::nullopt;
    } else {
      // Any other operator coming first means no width is found.
      return std::nullopt;
    }
    if (operands.size() > 24) return std::nullopt;
  }
  return std::nullopt;
}

std::size_t find(std::string_view text, std::string_view what, std::size_t from = 0) { return text.find(what, from); }

void read_charstrings(std::string_view plain, Type1Program& program) {
  const std::size_t start = find(plain, "/CharStrings");
  if (start == std::string_view::npos) return;
  program.has_charstrings = true;
  // Unparsable values and values outside 0..255 keep the default of 4. The first /lenIV anywhere
  // in the text is used.
  std::size_t len_iv = 4;
  if (std::size_t at = find(plain, "/lenIV"); at != std::string_view::npos) {
    Cursor cursor{plain, at + 6};
    auto value = parse_ascii_integer(cursor.token());
    if (value && *value >= 0 && *value < 256) len_iv = static_cast<std::size_t>(*value);
  }
  // Plus 12 skips "/CharStrings" itself.
  Cursor cursor{plain, start + 12};
  // Walk the definitions: /name length RD <bytes> ND, or /name { ... } for
  // a procedure. Anything else stops at the end of the dictionary.
  while (cursor.at < plain.size()) {
    std::string_view token = cursor.token();
    // An empty token, at the end or at a delimiter token cannot consume, ends the walk.
    if (token.empty()) break;
    if (token == "end") break;
    // Non-name tokens such as the count, dict and begin are passed over.
    if (token.size() < 2 || token[0] != '/') continue;
    std::string_view name = token.substr(1);
    const std::size_t after_name = cursor.at;
    std::string_view next = cursor.token();
    if (next == "{") {
      if (is_valid_utf8(name)) program.char_names.emplace(name);
      continue;
    }
    std::string_view number = next;
    auto length = parse_ascii_integer(number);
    if (!length) {
      // Rewinds so a token that is not a number, for example "/b" after "/a", is read again as a
      // name.
      cursor.at = after_name;
      continue;
    }
    std::string_view op = cursor.token();
    // A negative length or any other operator ends the walk.
    if (!is_read_data_operator(op) || *length < 0) break;
    ++cursor.at;  // the one separator byte after RD
    // Stops when the charstring would run past the text.
    if (cursor.at > plain.size() || plain.size() - cursor.at < static_cast<std::uint64_t>(*length)) break;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(plain.data() + cursor.at);
    cursor.at += static_cast<std::size_t>(*length);
    // The bytes are consumed before an invalid UTF-8 name is skipped, so the walk stays aligned.
    if (!is_valid_utf8(name)) continue;
    program.char_names.emplace(name);
    auto decrypted = type1_decrypt(Bytes(bytes, static_cast<std::size_t>(*length)), 4330, len_iv);
    if (auto width = charstring_advance(decrypted)) {
      program.charstring_widths[std::string(name)] = *width;
    } else {
      // For a repeated name the last definition decides; one without a width removes an earlier
      // width.
      program.charstring_widths.erase(std::string(name));
    }
  }
}

Type1ProgramEncoding read_encoding(std::string_view clear) {
  Type1ProgramEncoding encoding;
  const std::size_t start = clear.find("/Encoding");
  if (start == std::string_view::npos) return encoding;
  std::vector<std::string_view> tokens;
  // Tokens are split at blanks only, across all the text after "/Encoding".
  std::size_t at = start + 9;
  while (at < clear.size()) {
    while (at < clear.size() && is_blank(static_cast<std::uint8_t>(clear[at]))) ++at;
    const std::size_t begin = at;
    while (at < clear.size() && !is_blank(static_cast<std::uint8_t>(clear[at]))) ++at;
    if (at > begin) tokens.push_back(clear.substr(begin, at - begin));
  }
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] == "StandardEncoding") encoding.standard_base = true;
    // "dup 65 /A put" sets names[65] to "A"; codes outside 0..255 are ignored and a later dup for
    // the same code overwrites.
    if (tokens[i] == "dup" && i + 3 < tokens.size() && tokens[i + 3] == "put" && tokens[i + 2].size() > 1 &&
        tokens[i + 2][0] == '/') {
      auto code = parse_ascii_integer(tokens[i + 1]);
      if (code && *code >= 0 && *code <= 255) {
        encoding.names[static_cast<std::uint8_t>(*code)] = std::string(tokens[i + 2].substr(1));
      }
    }
    if (tokens[i] == "readonly" || tokens[i] == "def") {
      // A readonly or def seen before any entry or StandardEncoding does not stop the scan.
      if (!encoding.names.empty() || encoding.standard_base) break;
    }
  }
  return encoding;
}

}  // namespace

bool is_type1_font(Bytes data) {
  std::string_view text = as_text(data);
  // A Type 1 program in its text form opens with "%!PS-AdobeFont-1.0" or
  // "%!FontType1-1.0" (Adobe Type 1 Font Format, 2.1); both are written by
  // real producers.
  if (text.size() >= 14 && (text.starts_with("%!PS-AdobeFont") || text.starts_with("%!FontType1"))) {
    if (text.find("eexec") != std::string_view::npos) return true;
  }
  // PFB form: an ASCII segment marker 0x80 0x01 first and a binary segment marker 0x80 0x02
  // anywhere after.
  if (data.size() < 2 || data[0] != 0x80 || data[1] != 0x01) return false;
  for (std::size_t i = 0; i + 1 < data.size(); ++i) {
    if (data[i] == 0x80 && data[i + 1] == 0x02) return true;
  }
  return false;
}

std::vector<std::uint8_t> type1_pfb_payload(Bytes data) {
  if (data.size() < 2 || data[0] != 0x80 || data[1] != 0x01) return {data.begin(), data.end()};
  std::vector<std::uint8_t> out;
  std::size_t at = 0;
  // Each header is 0x80, a type, then a little-endian length; type 3 ends the file. A truncated
  // segment stops the loop and earlier segments are kept.
  while (data.size() - at >= 6 && data[at] == 0x80 && data[at + 1] != 3) {
    const std::uint32_t length = data[at + 2] | data[at + 3] << 8 | data[at + 4] << 16 |
                                 static_cast<std::uint32_t>(data[at + 5]) << 24;
    at += 6;
    if (data.size() - at < length) break;
    out.insert(out.end(), data.begin() + at, data.begin() + at + length);
    at += length;
  }
  return out;
}

std::vector<std::uint8_t> type1_eexec_ciphertext(Bytes after_eexec) {
  std::size_t at = 0;
  while (at < after_eexec.size() && is_blank(after_eexec[at]) && after_eexec[at] != 0) ++at;
  Bytes rest = after_eexec.subspan(at);
  std::size_t digits = 0;
  for (std::size_t i = 0; i < rest.size() && digits < 4; ++i) {
    if (is_blank(rest[i])) continue;
    if (hex_digit(rest[i]) < 0) break;
    ++digits;
  }
  // Fewer than four leading hex digits means binary ciphertext, which is returned as is.
  if (digits < 4) return {rest.begin(), rest.end()};
  std::vector<std::uint8_t> out;
  int high = -1;
  // Blanks are ignored, decoding stops at the first non-hex byte, and an odd final nibble is
  // dropped.
  for (std::uint8_t c : rest) {
    if (is_blank(c)) continue;
    const int value = hex_digit(c);
    if (value < 0) break;
    if (high < 0) {
      high = value;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | value));
      high = -1;
    }
  }
  return out;
}

std::vector<std::uint8_t> type1_decrypt(Bytes cipher, std::uint16_t key, std::size_t skip) {
  std::vector<std::uint8_t> plain;
  plain.reserve(cipher.size());
  std::uint16_t r = key;
  for (std::uint8_t c : cipher) {
    plain.push_back(static_cast<std::uint8_t>(c ^ (r >> 8)));
    // The key stream advances with the cipher byte, not the plain one.
    r = static_cast<std::uint16_t>((c + r) * 52845u + 22719u);
  }
  // Drops the first skip plaintext bytes; shorter input gives an empty result.
  plain.erase(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(std::min(skip, plain.size())));
  return plain;
}

std::optional<std::int64_t> parse_ascii_integer(std::string_view text) {
  while (!text.empty() && is_blank(static_cast<std::uint8_t>(text.front()))) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::size_t end = 0;
  while (end < text.size() && !is_blank(static_cast<std::uint8_t>(text[end]))) ++end;
  text = text.substr(0, end);
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    // Any other character rejects the whole token, as in "12a" or "1.5"; a sign alone leaves
    // nothing and gives no value.
    if (c < '0' || c > '9') return std::nullopt;
    // Checks before multiplying that value*10+digit stays within int64.
    if (value > (INT64_MAX - (c - '0')) / 10) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

Type1Program Type1Program::parse(Bytes data) {
  Type1Program program;
  const std::vector<std::uint8_t> payload = type1_pfb_payload(data);
  std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
  const std::size_t eexec = text.find("eexec");
  // Without eexec the program keeps its defaults, with has_charstrings false.
  if (eexec == std::string_view::npos) return program;
  program.encoding = read_encoding(text.substr(0, eexec));
  // Skips the 5 bytes of "eexec".
  const Bytes after(payload.data() + eexec + 5, payload.size() - eexec - 5);
  // The eexec key with its four leading bytes dropped.
  const std::vector<std::uint8_t> plain = type1_decrypt(type1_eexec_ciphertext(after), 55665, 4);
  read_charstrings({reinterpret_cast<const char*>(plain.data()), plain.size()}, program);
  return program;
}

}  // namespace vellox::font_programs
