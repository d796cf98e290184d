#pragma once
// Glyph names listed by a Type 1 font descriptor's /CharSet.

#include <cstdint>
#include <set>
#include <span>
#include <string>

namespace vellox::font_embedding {

// The names of a /CharSet string ("/a/b/c", ISO 32000-1 Table 122): the
// text after each slash up to the first white space; nothing when the
// bytes are not UTF-8.
std::set<std::string> type1_charset_names(std::span<const std::uint8_t> charset);

}  // namespace vellox::font_embedding
