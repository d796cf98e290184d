/*
 * Wraps the property elements and property attributes under the top-level rdf:Description elements
 * in XmpProperty values, and answers questions about their names, values and shapes. An element
 * property is read through its chain of qualified rdf:value elements: value_element follows that
 * chain to the innermost one, and value, is_simple, array_kind and array_items all look at that
 * element. The free functions gather properties from the descriptions. xmp_properties and
 * property_values see both attributes and elements but skip ignored iX:changes and
 * pdfaExtension:schemas, while property_nodes sees every child element. cdata_positions scans raw
 * packet text, which is_ignored_ix_changes_property falls back on when an element has no element
 * or instruction children.
 */
#include "vellox_validation/metadata/xmp_properties.hpp"

#include "vellox_validation/metadata/language.hpp"
#include "vellox_validation/metadata/namespaces.hpp"
#include "vellox_validation/metadata/rdf.hpp"

namespace vellox::metadata {
namespace {

// An empty prefix counts as no prefix.
std::optional<std::string_view> present(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return text;
}

xml::Node rdf_value_child(xml::Node element) {
  // Only direct child elements are searched, and the first rdf:value wins.
  for (xml::Node child = element.first_child_element(); child; child = child.next_sibling_element()) {
    if (child.has_name(ns::rdf, "value")) return child;
  }
  return xml::Node();
}

xml::Node qualified_value_of(xml::Node element) {
  // The element's own rdf:value comes first; failing that, an rdf:value one level down, under the
  // first child element only. Example: a property whose first child is an rdf:Description holding
  // rdf:value yields that inner rdf:value.
  if (xml::Node value = rdf_value_child(element)) return value;
  if (xml::Node first = element.first_child_element()) return rdf_value_child(first);
  return xml::Node();
}

// The first child element that is an rdf:Bag, rdf:Seq or rdf:Alt.
xml::Node array_element(xml::Node element) {
  for (xml::Node child = element.first_child_element(); child; child = child.next_sibling_element()) {
    // Only elements in the rdf namespace count, and the first of the three kinds wins, so any
    // later array is ignored.
    if (child.namespace_uri() != ns::rdf) continue;
    std::string_view name = child.local_name();
    if (name == "Bag" || name == "Seq" || name == "Alt") return child;
  }
  return xml::Node();
}

}  // namespace

std::optional<std::string_view> XmpProperty::namespace_uri() const {
  // For an attribute, the namespace comes from the attribute at the stored position on the
  // carrying element.
  std::string_view uri = is_attribute() ? node_.attribute_at(attribute_).namespace_uri() : node_.namespace_uri();
  if (uri.empty()) return std::nullopt;
  return ns::aliased(uri);
}

std::string_view XmpProperty::local_name() const {
  return is_attribute() ? node_.attribute_at(attribute_).local_name() : node_.local_name();
}

bool XmpProperty::has_name(std::string_view namespace_uri_, std::string_view local_name_) const {
  // namespace_uri is empty for a namespaceless property, and an empty optional never equals a
  // string_view, so such a property matches no name.
  return local_name() == local_name_ && namespace_uri() == namespace_uri_;
}

std::optional<std::string_view> XmpProperty::prefix() const {
  return present(is_attribute() ? node_.attribute_at(attribute_).prefix() : node_.prefix());
}

xml::Node XmpProperty::qualified_value() const {
  // Attributes carry no child elements, so they have no qualified value.
  if (is_attribute()) return xml::Node();
  return qualified_value_of(node_);
}

xml::Node XmpProperty::value_element() const {
  // Each step moves at least one element deeper, so the chain is bounded by
  // the depth of the document.
  xml::Node element = node_;
  while (xml::Node value = qualified_value_of(element)) element = value;
  return element;
}

std::optional<std::string_view> XmpProperty::value() const {
  // An attribute's text is returned as it is, with no qualifier handling.
  if (is_attribute()) return node_.attribute_at(attribute_).value();
  xml::Node element = value_element();
  // This is checked on the innermost rdf:value, so a qualified property reports its core value
  // rather than its qualifiers.
  if (auto value = element.attribute(ns::rdf, "value")) return value;
  if (auto resource = element.attribute(ns::rdf, "resource")) return resource;
  xml::Node first = element.first_child();
  // Only a text node in first position counts; text that follows a leading element is not read.
  if (first && first.is_text()) return first.text();
  // An element without child elements gives the empty string. One with child elements, such as an
  // array or a structure, gives none.
  if (!element.has_child_element()) return std::string_view();
  return std::nullopt;
}

bool XmpProperty::is_simple() const {
  if (is_attribute()) return true;
  xml::Node element = value_element();
  // parseType="Resource" marks a structure even when it is written with no child elements.
  if (element.attribute(ns::rdf, "parseType") == "Resource") return false;
  return !element.has_child_element();
}

std::optional<ArrayKind> XmpProperty::array_kind() const {
  if (is_attribute()) return std::nullopt;
  // The array is looked for under the innermost rdf:value, so a qualified array is still
  // recognized.
  xml::Node array = array_element(value_element());
  if (!array) return std::nullopt;
  if (array.local_name() == "Bag") return ArrayKind::Bag;
  if (array.local_name() == "Seq") return ArrayKind::Seq;
  // array_element returns only a Bag, a Seq or an Alt, so anything reaching here is an Alt.
  return ArrayKind::Alt;
}

std::vector<XmpProperty> XmpProperty::array_items() const {
  std::vector<XmpProperty> items;
  if (is_attribute()) return items;
  xml::Node array = array_element(value_element());
  if (!array) return items;
  for (xml::Node item = array.first_child_element(); item; item = item.next_sibling_element()) {
    // Item names are not checked here; localized_text_value checks for rdf:li itself.
    items.push_back(XmpProperty::element(item));
  }
  return items;
}

std::vector<xml::Node> top_level_descriptions(xml::Node root) {
  std::vector<xml::Node> descriptions;
  for (xml::Node child = root.first_child_element(); child; child = child.next_sibling_element()) {
    // Only direct children of rdf:RDF are collected; nested descriptions are not top level.
    if (child.has_name(ns::rdf, "Description")) descriptions.push_back(child);
  }
  return descriptions;
}

std::vector<XmpProperty> top_level_properties(xml::Node root) {
  std::vector<XmpProperty> properties;
  for (xml::Node description : top_level_descriptions(root)) {
    // Attributes are addressed by position, so each property keeps its index into the
    // description's attribute list.
    for (std::size_t i = 0; i < description.attribute_count(); ++i) {
      RdfTerm term = rdf_attribute_term(description, description.attribute_at(i));
      // Node identifiers are RDF syntax, not properties; every other attribute becomes a property.
      if (term == RdfTerm::Id || term == RdfTerm::About || term == RdfTerm::NodeId) continue;
      properties.push_back(XmpProperty::attribute(description, i));
    }
    for (xml::Node child = description.first_child_element(); child; child = child.next_sibling_element()) {
      // Within each description, attributes come before child elements, and descriptions keep
      // document order.
      if (!is_ignored_ix_changes_property(child)) properties.push_back(XmpProperty::element(child));
    }
  }
  return properties;
}

std::vector<XmpProperty> xmp_properties(xml::Node root) {
  std::vector<XmpProperty> properties = top_level_properties(root);
  // The pdfaExtension:schemas container is dropped here; erase_if keeps the remaining properties
  // in order.
  std::erase_if(properties, [](const XmpProperty& p) { return p.has_name(ns::pdfa_extension, "schemas"); });
  return properties;
}

std::vector<XmpProperty> property_nodes(xml::Node root, std::string_view namespace_uri, std::string_view name) {
  std::vector<XmpProperty> nodes;
  for (xml::Node description : top_level_descriptions(root)) {
    // Unlike top_level_properties, this reads only child elements and skips neither iX:changes nor
    // pdfaExtension:schemas.
    for (xml::Node child = description.first_child_element(); child; child = child.next_sibling_element()) {
      XmpProperty property = XmpProperty::element(child);
      if (property.has_name(namespace_uri, name)) nodes.push_back(property);
    }
  }
  return nodes;
}

std::vector<std::string> property_values(xml::Node root, std::string_view namespace_uri, std::string_view name) {
  std::vector<std::string> values;
  for (const XmpProperty& property : xmp_properties(root)) {
    if (!property.has_name(namespace_uri, name)) continue;
    // Properties without a value, those with child elements, are skipped; a repeated property
    // gives repeated entries in document order.
    if (auto value = property.value()) values.emplace_back(*value);
  }
  return values;
}

bool contains_namespace_property(xml::Node root, std::string_view namespace_uri) {
  for (const XmpProperty& property : xmp_properties(root)) {
    // The aliased namespace is the one compared, so a property written with the legacy Dublin Core
    // URI counts as dc.
    if (property.namespace_uri() == namespace_uri) return true;
  }
  return false;
}

std::optional<std::string_view> xml_lang(xml::Node element) { return element.attribute(ns::xml, "lang"); }

std::optional<std::string> localized_text_value(const XmpProperty& property) {
  // A missing array kind also differs from Alt, so simple properties, Bags and Seqs all give none.
  if (property.array_kind() != ArrayKind::Alt) return std::nullopt;
  std::vector<XmpProperty> items = property.array_items();
  std::vector<std::string> languages;
  for (const XmpProperty& item : items) {
    auto lang = xml_lang(item.node());
    // One bad item rejects the whole alternative: every item must be an rdf:li, be simple and
    // carry xml:lang.
    if (!item.node().has_name(ns::rdf, "li") || !item.is_simple() || !lang) return std::nullopt;
    languages.push_back(language::normalize_xmp_language(*lang));
  }
  // An empty rdf:Alt passes through the loop untouched and is refused here.
  if (items.empty()) return std::nullopt;
  std::size_t chosen = 0;
  bool found = false;
  for (std::size_t i = 0; i < items.size() && !found; ++i) {
    // The first x-default item wins. With none, the second pass takes the first language that
    // begins with "x", and with neither, chosen stays 0. Example: languages "en" and "x-repair"
    // give index 1; "en" and "de" give index 0.
    if (languages[i] == "x-default") chosen = i, found = true;
  }
  for (std::size_t i = 0; i < items.size() && !found; ++i) {
    if (languages[i].starts_with("x")) chosen = i, found = true;
  }
  auto value = items[chosen].value();
  if (!value) return std::nullopt;
  return std::string(*value);
}

bool is_ignored_ix_changes_property(xml::Node element) {
  // Matching runs on the raw source text, so the prefix must be written as iX; the same namespace
  // under another prefix is not recognized.
  std::string_view raw = element.raw_text();
  constexpr std::string_view start_tag = "<iX:changes";
  if (!raw.starts_with(start_tag) || raw.size() <= start_tag.size()) return false;
  // The character after the name must end the name, so "<iX:changesX" is rejected.
  switch (raw[start_tag.size()]) {
    case '\t': case '\n': case '\f': case '\r': case ' ': case '/': case '>':
      break;
    default:
      return false;
  }
  for (std::size_t i = 0; i < element.attribute_count(); ++i) {
    // Any attribute other than xml:lang disqualifies the element; an element with no attributes at
    // all passes.
    if (!element.attribute_at(i).has_name(ns::xml, "lang")) return false;
  }
  for (xml::Node child : element.children()) {
    // Element or processing-instruction content is enough. Text alone is not, so the raw text is
    // scanned for CDATA next.
    if (child.is_element() || child.kind() == xml::NodeKind::ProcessingInstruction) return true;
  }
  // An empty iX:changes has no children and no CDATA, so it is kept as a property.
  return !cdata_positions(element.source(), element.range()).empty();
}

std::vector<std::size_t> cdata_positions(std::string_view text, xml::ByteRange range) {
  std::vector<std::size_t> positions;
  // Text past range.end is cut off, so a construct that runs beyond the range counts as
  // unterminated and ends the scan.
  std::string_view scanned = text.substr(0, std::min(range.end, text.size()));
  std::size_t position = range.begin;
  // Each pass starts at a '<' and resumes just past the construct's closing '>'. Example: for
  // "<!--x-->" at 0, "-->" is found at 5, end becomes 7 and the scan resumes at 8.
  while ((position = scanned.find('<', position)) != std::string_view::npos) {
    std::string_view rest = scanned.substr(position);
    std::size_t end;
    if (rest.starts_with("<!--")) {
      // The closing search begins right after the four bytes of "<!--", so a "<![CDATA[" inside a
      // comment is never reported.
      end = scanned.find("-->", position + 4);
      if (end != std::string_view::npos) end += 2;
    } else if (rest.starts_with("<![CDATA[")) {
      // The position of the '<' that opens the section is recorded whether or not the section is
      // closed.
      positions.push_back(position);
      // The nine bytes of "<![CDATA[" are skipped, and markup inside the section is not scanned.
      end = scanned.find("]]>", position + 9);
      if (end != std::string_view::npos) end += 2;
    } else {
      char quote = 0;
      end = std::string_view::npos;
      // Quoted attribute values are skipped, so a '>' inside quotes does not end the tag.
      for (std::size_t i = position + 1; i < scanned.size(); ++i) {
        char c = scanned[i];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          end = i;
          break;
        }
      }
    }
    // An unterminated comment, CDATA section or tag ends the scan; the positions found so far are
    // kept.
    if (end == std::string_view::npos) break;
    position = end + 1;
  }
  return positions;
}

}  // namespace vellox::metadata
