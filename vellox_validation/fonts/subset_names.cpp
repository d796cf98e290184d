#include "vellox_validation/fonts/subset_names.hpp"

#include <string_view>

#include "vellox_validation/core/text.hpp"

namespace vellox::font_embedding {

namespace {

bool is_ascii_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

std::set<std::string> type1_charset_names(std::span<const std::uint8_t> charset) {
  const std::string_view text(reinterpret_cast<const char*>(charset.data()), charset.size());
  std::set<std::string> names;
  if (!is_valid_utf8(text)) return names;
  // The piece before the first slash names nothing.
  std::size_t at = text.find('/');
  while (at != std::string_view::npos) {
    const std::size_t next = text.find('/', at + 1);
    std::string_view piece = text.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1);
    std::size_t start = 0;
    while (start < piece.size() && is_ascii_whitespace(piece[start])) ++start;
    std::size_t end = start;
    while (end < piece.size() && !is_ascii_whitespace(piece[end])) ++end;
    if (end > start) names.emplace(piece.substr(start, end - start));
    at = next;
  }
  return names;
}

}  // namespace vellox::font_embedding
