/*
 * Checks language tags against three grammars (PDF/A-1, PDF/A-2/3 and PDF/UA-1) and normalizes XMP
 * xml:lang values. All three checks share matches_grammar and differ only in two flags: whether an
 * empty value passes, and whether later subtags may hold digits. Normalization decodes code
 * points, drops spaces, writes '-' for both separators, upper-cases the second subtag and
 * lower-cases the rest with small single-character mappings.
 */
#include "vellox_validation/metadata/language.hpp"

#include "vellox_validation/core/text.hpp"

namespace vellox::language {
namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Subtags separated by '-', each 1 to 8 ASCII characters; the first made of
// letters, the later ones of letters (and digits when allowed).
bool matches_grammar(std::string_view value, bool empty_is_valid, bool digits_after_first) {
  if (value.empty()) return empty_is_valid;
  bool first = true;
  std::size_t start = 0;
  while (true) {
    std::size_t end = value.find('-', start);
    std::string_view subtag = value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // An empty subtag, as in "en--us" or a trailing '-', fails, and so does a subtag of nine or
    // more characters.
    if (subtag.empty() || subtag.size() > 8) return false;
    for (char c : subtag) {
      // Digits are allowed only after the first subtag and only when the flag is set. "en-123"
      // passes the PDF/A-2/3 grammar but fails the PDF/A-1 grammar.
      bool ok = is_ascii_letter(c) || (!first && digits_after_first && is_ascii_digit(c));
      if (!ok) return false;
    }
    if (end == std::string_view::npos) return true;
    first = false;
    start = end + 1;
  }
}

// Simple (single-character) case mappings for the scripts with case that
// language tags can plausibly contain; other characters stay unchanged.
char32_t simple_lower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // Latin-1 capitals, skipping 0xD7, the multiplication sign. 0x178 then maps down into Latin-1 at
  // 0xFF.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // In Latin Extended-A, the capital comes first in each pair, at an even code point below 0x139
    // and from 0x14A to 0x178, and at an odd one otherwise. So 0x100 becomes 0x101 and 0x139
    // becomes 0x13A. The excluded points are left unchanged.
    bool even_upper = (c < 0x139) || (c > 0x148 && c < 0x179);
    if (even_upper ? (c % 2 == 0) : (c % 2 == 1)) return c + 1;
    return c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  // Cyrillic 0x400 to 0x40F map to 0x450 to 0x45F, apart from the main block handled on the line
  // above.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

char32_t simple_upper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    bool even_upper = (c < 0x139) || (c > 0x148 && c < 0x179);
    if (even_upper ? (c % 2 == 1) : (c % 2 == 0)) return c - 1;
    return c;
  }
  if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

}  // namespace

bool is_language_tag(std::string_view bytes) { return matches_grammar(bytes, true, false); }
bool is_language_tag_pdfa23(std::string_view bytes) { return matches_grammar(bytes, true, true); }
bool is_language_tag_pdfua1(std::string_view bytes) { return matches_grammar(bytes, false, true); }


std::string normalize_xmp_language(std::string_view text) {
  // "x-default" and the empty value are returned unchanged, without removing spaces.
  if (text == "x-default" || text.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t subtag = 0;
  std::size_t position = 0;
  while (position < text.size()) {
    char32_t c = next_code_point(text, position);
    if (c == ' ') continue;
    if (c == '-' || c == '_') {
      out.push_back('-');
      ++subtag;
      continue;
    }
    // Only subtag index 1, the one after the first separator, is upper-cased. So "EN_us" becomes
    // "en-US" and "zh-Hant-tw" becomes "zh-HANT-tw".
    append_utf8(out, subtag == 1 ? simple_upper(c) : simple_lower(c));
  }
  return out;
}

}  // namespace vellox::language
