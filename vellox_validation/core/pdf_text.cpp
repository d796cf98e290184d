/*
 * Converts raw PDF string and name bytes into UTF-8 text. decode_pdf_text_string chooses its
 * decoder from the leading bytes: UTF-16BE after FE FF, the lossy UTF-8 cleaner after EF BB BF,
 * and otherwise one PDFDocEncoding byte at a time through pdfdoc_codepoint. signature maps each
 * byte straight to the code point of the same value. decode_pdf_name undoes #xx escapes. All of
 * the Unicode output goes through append_utf8 from text.hpp.
 */
#include "vellox_validation/core/pdf_text.hpp"

#include <array>

#include "vellox_validation/core/text.hpp"

namespace vellox {
namespace {

// PDFDocEncoding differs from Latin-1 only in 0x18..0x1F and 0x7F..0xA0.
constexpr std::array<char32_t, 8> pdfdoc_18_1f = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
// The index is byte minus 0x7F. For example, byte 0x80 reads slot 1 and byte 0xA0 reads slot 33,
// the last of the 34 slots.
constexpr std::array<char32_t, 34> pdfdoc_7f_a0 = {
    0xFFFD,                                                          // 7F undefined
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,  // 80..87
    0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,  // 88..8F
    0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,  // 90..97
    0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD,  // 98..9F (9F undefined)
    0x20AC,                                                          // A0
};

}  // namespace

char32_t pdfdoc_codepoint(unsigned char byte) {
  if (byte >= 0x18 && byte <= 0x1F) return pdfdoc_18_1f[byte - 0x18];
  if (byte >= 0x7F && byte <= 0xA0) return pdfdoc_7f_a0[byte - 0x7F];
  // Every other byte, ASCII included, keeps its own value as in Latin-1.
  return byte;
}

std::string decode_pdf_text_string(std::string_view bytes) {
  std::string out;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF) {
    std::size_t i = 2;
    // Reads the big-endian 16-bit unit that starts at `at`. Callers check beforehand that both of
    // its bytes exist.
    auto unit = [&](std::size_t at) {
      return static_cast<char32_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                                   static_cast<unsigned char>(bytes[at + 1]));
    };
    while (i + 1 < bytes.size()) {
      char32_t u = unit(i);
      i += 2;
      // A high surrogate plus a following low surrogate make one code point. For example, D83D
      // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (i + 1 < bytes.size()) {
          char32_t low = unit(i);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            i += 2;
            append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
            continue;
          }
        }
        // When the high surrogate is unpaired, the unit after it has not been consumed, so the
        // next pass decodes that unit on its own.
        append_utf8(out, 0xFFFD);
      } else if (u >= 0xDC00 && u <= 0xDFFF) {
        append_utf8(out, 0xFFFD);
      } else {
        append_utf8(out, u);
      }
    }
    if (i < bytes.size()) append_utf8(out, 0xFFFD);  // odd trailing byte
    return out;
  }
  // Bytes after a UTF-8 mark are kept only where they are well-formed. Each ill-formed run becomes
  // U+FFFD.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return utf8_lossy(bytes.substr(3));
  out.reserve(bytes.size());
  for (char c : bytes) append_utf8(out, pdfdoc_codepoint(static_cast<unsigned char>(c)));
  return out;
}

std::string signature(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) append_utf8(out, static_cast<unsigned char>(c));
  return out;
}

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string decode_pdf_name(std::string_view raw) {
  std::string out;
  // A name with no '#' has nothing to decode, so it is returned unchanged without a byte-by-byte
  // copy.
  if (raw.find('#') == std::string_view::npos) return std::string(raw);
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // The escape needs two characters after '#'. "A#20B" decodes to "A B", while a trailing "#4"
    // or "#zz" is copied literally.
    if (raw[i] == '#' && i + 2 < raw.size()) {
      int high = hex_digit(raw[i + 1]);
      int low = hex_digit(raw[i + 2]);
      if (high >= 0 && low >= 0) {
        // "#00" yields a NUL byte in the output.
        out.push_back(static_cast<char>(high << 4 | low));
        i += 2;
        continue;
      }
    }
    out.push_back(raw[i]);
  }
  return out;
}

}  // namespace vellox
