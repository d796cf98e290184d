#pragma once
// The RDF grammar that XMP 2004 accepts: node elements, property elements in
// their four forms (literal, resource, parseType="Resource", empty),
// qualifiers, and properties declared at most once. Any violation makes the
// whole packet unreadable, as it does for XMP toolkits.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "vellox_validation/xml/document.hpp"

namespace vellox::metadata {

// Names of the RDF syntax namespace that the grammar treats specially.
enum class RdfTerm : std::uint8_t { Other, Rdf, Id, About, ParseType, Resource, NodeId, Datatype, Description, Li, Old };

// `Other` for names outside the rdf namespace and for rdf names not listed
// (rdf:value, rdf:Bag, rdf:type, ...).
RdfTerm rdf_term(std::string_view namespace_uri, std::string_view local_name);
// As rdf_term; an unprefixed `ID` or `about` counts as rdf:ID / rdf:about on
// an element of the rdf namespace.
RdfTerm rdf_attribute_term(xml::Node element, xml::Attribute attribute);

// Every character is whitespace as Java's Character.isWhitespace sees it
// (the XMP toolkits' test): no-break spaces are not whitespace.
bool java_text_is_whitespace(std::string_view text);

enum class RdfCompoundKind : std::uint8_t { Schema = 0, Struct = 1, Array = 2 };

using RdfName = std::pair<std::string_view, std::string_view>;  // namespace URI, local name

// What the grammar walk knows about one RDF node while it checks it.
struct RdfNodeState {
  std::optional<RdfCompoundKind> kind;  // none for a simple value
  std::set<RdfName> children;           // fields, or top-level properties
  std::set<RdfName> qualifiers;
  std::unique_ptr<RdfNodeState> value_child;  // the rdf:value field's state

  // Records a field or property; true when it is the node's rdf:value field.
  std::expected<bool, std::string> add_child(std::optional<std::string_view> namespace_uri,
                                             std::string_view local_name);
  std::expected<void, std::string> add_qualifier(std::string_view namespace_uri, std::string_view local_name);
  // The qualifiers of an rdf:value field, and the node's other fields, are
  // qualifiers of the value: none may repeat.
  std::expected<void, std::string> fixup_qualified_value();
};

// CDATA is accepted only inside ignored iX:changes properties.
std::expected<void, std::string> validate_cdata_usage(xml::Node root);

// Checks the children of the rdf:RDF element `root`. The recursion follows
// the element nesting, which the caller has bounded.
std::expected<void, std::string> validate_rdf_grammar(xml::Node root);

}  // namespace vellox::metadata
