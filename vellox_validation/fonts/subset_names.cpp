#include "vellox_validation/fonts/subset_names.hpp"

#include <algorithm>

#include "vellox_validation/core/text.hpp"

namespace vellox::font_embedding {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

bool is_subset_font_name(std::string_view name) {
  if (name.size() < 7 || name[6] != '+') return false;
  return std::ranges::all_of(name.substr(0, 6), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::set<std::string> type1_charset_names(std::string_view charset) {
  std::set<std::string> names;
  if (!is_valid_utf8(charset)) return names;
  // The text before the first slash names nothing; each later piece gives
  // its first run of non-blank characters (a piece may hold "A " or "A\n").
  std::size_t slash = charset.find('/');
  while (slash != std::string_view::npos) {
    const std::size_t next = charset.find('/', slash + 1);
    std::string_view piece = charset.substr(slash + 1, next == std::string_view::npos ? std::string_view::npos
                                                                                        : next - slash - 1);
    std::size_t start = 0;
    while (start < piece.size() && is_blank(piece[start])) ++start;
    std::size_t end = start;
    while (end < piece.size() && !is_blank(piece[end])) ++end;
    if (end > start) names.emplace(piece.substr(start, end - start));
    slash = next;
  }
  return names;
}

}  // namespace vellox::font_embedding
