#pragma once
// Subset fonts (ISO 32000-1 9.6.4, 9.8.1): the tag before the font name and
// the glyph names a Type 1 subset lists in its descriptor's /CharSet.

#include <set>
#include <string>
#include <string_view>

namespace vellox::font_embedding {

// Six capitals A-Z and a plus sign open the name of a subset font.
bool is_subset_font_name(std::string_view name);

// The glyph names of a /CharSet string such as "/A/B /space": the text after
// each slash up to the first blank. Nothing for bytes that are not UTF-8.
std::set<std::string> type1_charset_names(std::string_view charset);

}  // namespace vellox::font_embedding
