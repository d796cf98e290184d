#pragma once
// Whether a text is an XPath 1.0 expression (W3C XPath 1.0, sections 2 and
// 3): the XMP value type "XPath" holds one.

#include <string_view>

namespace vellox::metadata {

// True when `text` is one well-formed XPath 1.0 expression. Only the syntax
// is checked: function names, variables and prefixes are not resolved. The
// check keeps its own stack, so deep nesting costs memory in proportion to
// the text, never call depth.
bool is_xpath_expression(std::string_view text);

}  // namespace vellox::metadata
