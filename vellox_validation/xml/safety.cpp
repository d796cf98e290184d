/*
 * Screens XML text and parsed trees against a nesting limit of max_xml_depth elements.
 * preflight_xml_depth scans the raw bytes once, counting open tags, skipping comments, CDATA
 * sections and processing instructions whole, and refusing other `<!` declarations.
 * validate_xml_depth applies the same bound to a built tree without recursion. Both report failure
 * as an error string, and depth overflow uses one shared message.
 */
#include "vellox_validation/xml/safety.hpp"

#include "vellox_validation/core/format.hpp"

namespace vellox::xml_safety {
namespace {

std::string depth_message() { return format("XML nesting depth exceeds {}", max_xml_depth); }

bool is_ascii_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\x0C' || c == '\r'; }

// The position of the `>` closing a tag that starts at `start`, skipping
// `>` inside quoted attribute values; npos when there is none.
std::size_t tag_end(std::string_view bytes, std::size_t start) {
  // Holds the opening quote while inside an attribute value, and 0 otherwise.
  char quote = 0;
  for (std::size_t i = start; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::expected<void, std::string> preflight_xml_depth(std::string_view bytes) {
  std::size_t depth = 0;
  std::size_t position = 0;
  while ((position = bytes.find('<', position)) != std::string_view::npos) {
    std::string_view rest = bytes.substr(position);
    std::string_view terminator;
    std::size_t opener = 0;
    if (rest.starts_with("<!--")) {
      terminator = "-->", opener = 4;
    } else if (rest.starts_with("<![CDATA[")) {
      terminator = "]]>", opener = 9;
    } else if (rest.starts_with("<?")) {
      terminator = "?>", opener = 2;
    } else if (rest.starts_with("<!")) {
      return std::unexpected(std::string("DTD and XML declarations other than comments or CDATA are disabled"));
    }
    // The terminator search starts after the opener, so `<!-->` is not closed by its own dashes.
    if (opener != 0) {
      std::size_t end = bytes.find(terminator, position + opener);
      if (end == std::string_view::npos) return std::unexpected(std::string("unterminated XML construct"));
      position = end + terminator.size();
      continue;
    }
    std::size_t end = tag_end(bytes, position + 1);
    if (end == std::string_view::npos) return std::unexpected(std::string("unterminated XML tag"));
    std::size_t last = end;
    while (last > position + 1 && is_ascii_whitespace(bytes[last - 1])) --last;
    if (rest.starts_with("</")) {
      // A stray closing tag cannot push depth below zero.
      if (depth > 0) --depth;
    } else if (bytes[last - 1] != '/') {
      // With max_xml_depth at 128, the 129th unclosed start tag fails.
      if (++depth > max_xml_depth) return std::unexpected(depth_message());
    }
    position = end + 1;
  }
  return {};
}

std::expected<void, std::string> validate_xml_depth(const xml::Document& document) {
  // Depth first without recursion: the parent links of the tree serve as
  // the stack, and `depth` counts the elements above `node`.
  xml::Node root = document.root();
  xml::Node node = root.first_child();
  std::size_t depth = 0;
  while (node) {
    if (node.is_element()) {
      // The element itself sits at depth + 1, so leaf elements are checked too.
      if (depth + 1 > max_xml_depth) return std::unexpected(depth_message());
      if (xml::Node child = node.first_child()) {
        ++depth;
        node = child;
        continue;
      }
    }
    // Climbs until some ancestor has a next sibling, and reaching root ends the walk.
    while (!node.next_sibling()) {
      node = node.parent();
      if (node == root) return {};
      --depth;
    }
    node = node.next_sibling();
  }
  return {};
}

xml::ParseOptions bounded_parsing_options() { return xml::ParseOptions{max_xml_nodes}; }

}  // namespace vellox::xml_safety
