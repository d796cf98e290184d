#pragma once
// Depth and DTD guards for XML read from PDF files (XMP metadata, XFA forms).
// The textual preflight runs before any tree is built, so a hostile packet
// cannot make the XML parser nest arbitrarily deep; the tree check repeats
// the depth bound on what the parser built, before any recursive walk.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "vellox_validation/xml/document.hpp"

namespace vellox::xml_safety {

inline constexpr std::size_t max_xml_depth = 128;
using xml::max_xml_nodes;

// One pass over the raw bytes: refuses DTDs and other `<!` declarations,
// unterminated constructs and element nesting deeper than max_xml_depth.
std::expected<void, std::string> preflight_xml_depth(std::string_view bytes);

// Element nesting of a parsed tree, walked without recursion.
std::expected<void, std::string> validate_xml_depth(const xml::Document& document);

// DTDs refused, at most max_xml_nodes nodes.
xml::ParseOptions bounded_parsing_options();

}  // namespace vellox::xml_safety
