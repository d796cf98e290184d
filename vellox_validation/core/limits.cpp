/*
 * Maps each ValidationProfile enumerator to a row of profile_rows by its numeric value, so every
 * accessor reads one table. from_str normalises user text to a short name: it trims Unicode white
 * space, drops '-', '/' and '_', lowercases ASCII, and then strips a "pdfa" prefix or turns
 * "pdfua" into "ua". It then looks the result up in the same rows.
 */
#include "vellox_validation/core/limits.hpp"

#include "vellox_validation/core/text.hpp"

#include <array>
#include <cstdint>

namespace vellox {
namespace {

struct ProfileRow {
  std::string_view short_name;
  std::uint8_t part;  // 0: not a PDF/A profile
  char conformance;
  std::size_t implemented_checks;
};

// Row i belongs to enumerator i, so the row order must follow the Value enumeration.
constexpr std::array<ProfileRow, ValidationProfile::count> profile_rows{{
    {"1b", 1, 'B', 134},
    {"1a", 1, 'A', 140},
    {"2b", 2, 'B', 144},
    {"2a", 2, 'A', 154},
    {"2u", 2, 'U', 146},
    {"3b", 3, 'B', 146},
    {"3a", 3, 'A', 156},
    {"3u", 3, 'U', 148},
    {"ua1", 0, 0, 104},
}};

// Unicode White_Space, the set trimmed from both ends of a profile name.
bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Unicode White_Space is trimmed from both ends; ill-formed bytes count as
// U+FFFD, which is not white space.
std::string_view trim_unicode_white_space(std::string_view text) {
  // start begins at text.size() as a "none found" mark; end becomes the byte just past the last
  // non-space code point, so "\t1b " yields "1b", and all-space or empty text yields an empty
  // view.
  std::size_t start = text.size();
  std::size_t end = 0;
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t at = position;
    // next_code_point moves position past one code point, so at keeps where that code point began.
    if (!is_unicode_white_space(next_code_point(text, position))) {
      if (start == text.size()) start = at;
      end = position;
    }
  }
  return start < end ? text.substr(start, end - start) : std::string_view();
}

}  // namespace

std::expected<ValidationProfile, ParseValidationProfileError> ValidationProfile::from_str(std::string_view text) {
  std::string_view trimmed = trim_unicode_white_space(text);
  std::string normalised;
  normalised.reserve(trimmed.size());
  for (char c : trimmed) {
    // Separators are dropped anywhere, not only between prefix and version, so "PDF/A-2u" and
    // "pdfa_2u" both become "pdfa2u".
    if (c == '-' || c == '/' || c == '_') continue;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    normalised.push_back(c);
  }
  // Lengths are counted in characters; non-ASCII bytes cannot be part of a
  // valid name, so counting bytes gives the same accept/reject decisions.
  std::string_view rest = normalised;
  std::string ua;
  // "PDF/UA-1" normalises to "pdfua1" and is rewritten to "ua1"; a bare "pdfua" becomes "ua",
  // which matches no row.
  if (rest.size() > 4 && rest.starts_with("pdfua")) {
    ua = "ua" + std::string(rest.substr(5));
    rest = ua;
  } else if (rest.size() >= 4) {
    // The error carries the original, untrimmed input rather than the normalised text.
    if (!rest.starts_with("pdfa")) return std::unexpected(ParseValidationProfileError{std::string(text)});
    rest.remove_prefix(4);
  }
  for (std::size_t i = 0; i < profile_rows.size(); ++i) {
    if (profile_rows[i].short_name == rest) return ValidationProfile(static_cast<Value>(i));
  }
  return std::unexpected(ParseValidationProfileError{std::string(text)});
}

std::string_view ValidationProfile::as_str() const { return profile_rows[value_].short_name; }

std::string ValidationProfile::display() const {
  std::string_view name = as_str();
  // "ua1" displays as "PDF/UA-1" and "2b" as "PDF/A-2b".
  if (name.starts_with("ua")) return "PDF/UA-" + std::string(name.substr(2));
  return "PDF/A-" + std::string(name);
}

std::optional<int> ValidationProfile::pdfa_part() const {
  if (profile_rows[value_].part == 0) return std::nullopt;
  return profile_rows[value_].part;
}

std::optional<char> ValidationProfile::pdfa_conformance() const {
  // Gated on part rather than conformance, since the PDF/UA row stores 0 in both.
  if (profile_rows[value_].part == 0) return std::nullopt;
  return profile_rows[value_].conformance;
}

std::size_t ValidationProfile::implemented_check_count() const { return profile_rows[value_].implemented_checks; }

}  // namespace vellox
