#pragma once
// Read access to the properties of a parsed XMP packet. `root` is always the
// packet's rdf:RDF element; its document also holds the packet text, which
// the raw-text checks read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vellox_validation/xml/document.hpp"

namespace vellox::metadata {

// Numeric values are fixed.
enum class ArrayKind : std::uint8_t { Bag = 0, Seq = 1, Alt = 2 };

// One property: a property element, or a property attribute of a node
// element (the element that carries it is kept).
class XmpProperty {
 public:
  static XmpProperty element(xml::Node element) { return XmpProperty(element, no_attribute); }
  static XmpProperty attribute(xml::Node element, std::size_t position) {
    return XmpProperty(element, static_cast<std::uint32_t>(position));
  }

  bool is_attribute() const { return attribute_ != no_attribute; }
  // The property element, or the element that carries the attribute.
  xml::Node node() const { return node_; }

  // The namespace URI with the legacy Dublin Core alias applied; none for an
  // unprefixed attribute or an element without a namespace.
  std::optional<std::string_view> namespace_uri() const;
  std::string_view local_name() const;
  bool has_name(std::string_view namespace_uri, std::string_view local_name) const;
  // The prefix with which the property was written; none without one.
  std::optional<std::string_view> prefix() const;

  // An attribute's value; for an element, the value of its qualified value,
  // else its rdf:value or rdf:resource attribute, else the text of a first
  // text child, else "" without child elements, else none.
  std::optional<std::string_view> value() const;
  // The rdf:value child element, or the rdf:value element among the child
  // elements of the first child element; no node when there is none.
  xml::Node qualified_value() const;
  bool is_simple() const;
  std::optional<ArrayKind> array_kind() const;
  // The child elements of the array element (any name), in order.
  std::vector<XmpProperty> array_items() const;

  friend bool operator==(const XmpProperty&, const XmpProperty&) = default;

 private:
  static constexpr std::uint32_t no_attribute = UINT32_MAX;
  XmpProperty(xml::Node node, std::uint32_t attribute) : node_(node), attribute_(attribute) {}
  // The element whose shape decides for an element with qualified values:
  // the innermost rdf:value in the chain.
  xml::Node value_element() const;

  xml::Node node_;
  std::uint32_t attribute_;
};

// The children of the root that are rdf:Description elements.
std::vector<xml::Node> top_level_descriptions(xml::Node root);
// For each top-level description: its attributes other than rdf:ID,
// rdf:about and rdf:nodeID, then its child elements other than ignored
// iX:changes properties.
std::vector<XmpProperty> top_level_properties(xml::Node root);
// top_level_properties without pdfaExtension:schemas.
std::vector<XmpProperty> xmp_properties(xml::Node root);
// The child elements of the top-level descriptions with this name.
std::vector<XmpProperty> property_nodes(xml::Node root, std::string_view namespace_uri, std::string_view name);
// The values of the xmp_properties with this name, where they have one.
std::vector<std::string> property_values(xml::Node root, std::string_view namespace_uri, std::string_view name);
bool contains_namespace_property(xml::Node root, std::string_view namespace_uri);

// The chosen item of a language alternative: the x-default item, else the
// first whose language starts with "x", else the first; none for anything
// that is not an rdf:Alt of simple rdf:li items that all carry xml:lang.
std::optional<std::string> localized_text_value(const XmpProperty& property);

// The xml:lang attribute of an element.
std::optional<std::string_view> xml_lang(xml::Node element);

// A top-level `iX:changes` element (prefix compared as written) with only
// xml:lang attributes and with element or CDATA content: change history
// that old Adobe tools wrote and XMP readers skip.
bool is_ignored_ix_changes_property(xml::Node element);

// Start offsets of the CDATA sections within `range` of the text, skipping
// comments and the quoted parts of other markup.
std::vector<std::size_t> cdata_positions(std::string_view text, xml::ByteRange range);

}  // namespace vellox::metadata
