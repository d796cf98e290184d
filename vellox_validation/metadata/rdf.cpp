/*
 * Checks an XMP packet's RDF against the grammar the XMP 2004 parser accepts and reports the first
 * violation as an error message. GrammarWalk starts at the children of rdf:RDF. Each node element
 * checks its attributes and hands its children to property_element_list, and property_element
 * picks one of four forms for each property. The resource and parseType="Resource" forms recurse
 * with a fresh RdfNodeState for the nested node. Each RdfNodeState rejects a field or qualifier
 * named twice within one node, and fixup_qualified_value folds an rdf:value field's qualifiers
 * into its parent. validate_cdata_usage is a separate pass that compares CDATA offsets with the
 * byte ranges of ignored iX:changes properties.
 */
#include "vellox_validation/metadata/rdf.hpp"

#include <array>
#include <vector>

#include "vellox_validation/core/format.hpp"
#include "vellox_validation/metadata/namespaces.hpp"
#include "vellox_validation/metadata/xmp_properties.hpp"
#include "vellox_validation/core/text.hpp"

namespace vellox::metadata {
namespace {

using Check = std::expected<void, std::string>;

// The std::unexpected converts both to Check and to std::expected<bool, std::string>, so every
// walk function can return it directly.
std::unexpected<std::string> failure(std::string message) { return std::unexpected(std::move(message)); }

std::string brace_name(const RdfName& name) { return format("{{{}}}{}", name.first, name.second); }

bool is_xml_lang(xml::Attribute attribute) { return attribute.has_name(ns::xml, "lang"); }

bool is_rdf_value(xml::Attribute attribute) { return attribute.has_name(ns::rdf, "value"); }

// An empty URI means the name has no namespace; add_child turns the resulting nullopt into a "has
// no XML namespace" error.
std::optional<std::string_view> namespace_of(std::string_view uri) {
  if (uri.empty()) return std::nullopt;
  return uri;
}

// Comments and whitespace-only text carry nothing in an RDF node list.
bool is_skipped_in_lists(xml::Node node) {
  // Processing instructions are not skipped, so in a node or property list they fail as "expected
  // RDF element".
  return node.kind() == xml::NodeKind::Comment || (node.is_text() && java_text_is_whitespace(node.text()));
}

bool is_element_or_instruction(xml::Node node) {
  return node.is_element() || node.kind() == xml::NodeKind::ProcessingInstruction;
}

// Text children do not count, so a property holding only text and comments is not taken for a
// resource property.
bool has_element_or_instruction_child(xml::Node node) {
  for (xml::Node child : node.children()) {
    if (is_element_or_instruction(child)) return true;
  }
  return false;
}

// This test decides whether the nested node's state is an Array, and add_child admits rdf:li only
// in an Array.
bool is_rdf_array(xml::Node node) {
  return node.namespace_uri() == ns::rdf &&
         (node.local_name() == "Bag" || node.local_name() == "Seq" || node.local_name() == "Alt");
}

class GrammarWalk {
 public:
  // One Schema state is shared by every top-level description, so a property set in two
  // descriptions is a duplicate, and rdf:li or rdf:value at top level fail in add_child.
  Check node_element_list(xml::Node root) {
    RdfNodeState top;
    top.kind = RdfCompoundKind::Schema;
    for (xml::Node child : root.children()) {
      if (is_skipped_in_lists(child)) continue;
      if (!child.is_element()) return failure("expected RDF element");
      if (auto checked = node_element(child, top, true); !checked) return checked;
    }
    return {};
  }

 private:
  // `state` belongs to the node being described: property attributes become its fields or
  // properties, and typed nodes are accepted only below the top level.
  Check node_element(xml::Node element, RdfNodeState& state, bool top_level) {
    RdfTerm term = rdf_term(element.namespace_uri(), element.local_name());
    if (term != RdfTerm::Description && term != RdfTerm::Other) {
      return failure("node element must be rdf:Description or a typed node");
    }
    if (top_level && term == RdfTerm::Other) return failure("top-level typed RDF node is not allowed");
    bool has_identifier = false;
    for (std::size_t i = 0; i < element.attribute_count(); ++i) {
      xml::Attribute attribute = element.attribute_at(i);
      switch (rdf_attribute_term(element, attribute)) {
        case RdfTerm::Id:
        case RdfTerm::About:
        case RdfTerm::NodeId: {
          if (has_identifier) return failure("mutually exclusive rdf:about, rdf:ID, or rdf:nodeID attributes");
          has_identifier = true;
          // Only non-empty rdf:about values at top level take part in the consistency check;
          // rdf:ID and rdf:nodeID only count against the one-identifier rule.
          bool is_about = rdf_attribute_term(element, attribute) == RdfTerm::About;
          if (top_level && is_about && !attribute.value().empty()) {
            // All top-level descriptions describe one resource.
            if (!top_level_about_) {
              top_level_about_ = attribute.value();
            } else if (*top_level_about_ != attribute.value()) {
              return failure("mismatched top-level rdf:about values");
            }
          }
          break;
        }
        case RdfTerm::Other:
          // A property attribute such as a namespaced x:y="v" is recorded like a property element,
          // and an unprefixed one that is not ID or about fails for lack of a namespace.
          if (auto added = state.add_child(namespace_of(attribute.namespace_uri()), attribute.local_name()); !added) {
            return failure(std::move(added.error()));
          }
          break;
        default:
          // This rejects rdf:RDF, rdf:parseType, rdf:resource, rdf:datatype, rdf:Description,
          // rdf:li and the old terms used as node-element attributes.
          return failure("invalid RDF node-element attribute");
      }
    }
    return property_element_list(element, state, top_level);
  }

  Check property_element_list(xml::Node element, RdfNodeState& state, bool top_level) {
    for (xml::Node child : element.children()) {
      if (is_skipped_in_lists(child)) continue;
      if (!child.is_element()) return failure("expected RDF element");
      // The skip applies only directly under a top-level description, so iX:changes nested in a
      // structure is checked like any other property.
      if (top_level && is_ignored_ix_changes_property(child)) continue;
      if (auto checked = property_element(child, state); !checked) return checked;
    }
    return {};
  }

  Check property_element(xml::Node property, RdfNodeState& state) {
    RdfTerm term = rdf_term(property.namespace_uri(), property.local_name());
    // rdf:value maps to Other, so it passes here; add_child then decides whether it is placed
    // correctly.
    if (term != RdfTerm::Other && term != RdfTerm::Li) return failure("invalid RDF property-element name");
    // The first attribute other than xml:lang decides the form.
    for (std::size_t i = 0; i < property.attribute_count(); ++i) {
      xml::Attribute attribute = property.attribute_at(i);
      if (is_xml_lang(attribute)) continue;
      RdfTerm attribute_term = rdf_attribute_term(property, attribute);
      if (attribute_term == RdfTerm::ParseType) {
        std::string_view value = attribute.value();
        if (value == "Literal") return failure("rdf:parseType Literal is not allowed in XMP");
        if (value == "Resource") return parse_type_resource_property(property, state);
        if (value == "Collection") return failure("rdf:parseType Collection is not allowed in XMP");
        return failure("unsupported rdf:parseType value");
      }
      // rdf:datatype selects the literal form; any other deciding attribute, including rdf:ID,
      // rdf:resource or a property attribute, selects the empty form, which admits only comment
      // children.
      if (attribute_term == RdfTerm::Datatype) return literal_property(property, state);
      return empty_property(property, state);
    }
    // With only xml:lang or no attributes, content decides: an element or instruction child gives
    // a resource, any other child such as text gives a literal, and no child gives an empty
    // property.
    if (has_element_or_instruction_child(property)) return resource_property(property, state);
    if (property.first_child()) return literal_property(property, state);
    return empty_property(property, state);
  }

  // The result is true only when the property is the rdf:value field of a structure.
  static std::expected<bool, std::string> add_property(RdfNodeState& state, xml::Node property) {
    return state.add_child(namespace_of(property.namespace_uri()), property.local_name());
  }

  // Only the rdf:value field's state outlives its check, because fixup_qualified_value of the
  // enclosing node needs that field's qualifiers; other child states are discarded.
  static void keep_value_state(RdfNodeState& state, bool is_value, RdfNodeState&& child) {
    if (is_value) state.value_child = std::make_unique<RdfNodeState>(std::move(child));
  }

  // A literal leaves `kind` unset, marking a simple value; besides xml:lang, which becomes its one
  // qualifier, only rdf:ID and rdf:datatype are allowed.
  Check literal_property(xml::Node property, RdfNodeState& state) {
    auto is_value = add_property(state, property);
    if (!is_value) return failure(std::move(is_value.error()));
    RdfNodeState literal;
    for (std::size_t i = 0; i < property.attribute_count(); ++i) {
      xml::Attribute attribute = property.attribute_at(i);
      if (is_xml_lang(attribute)) {
        if (auto added = literal.add_qualifier(ns::xml, "lang"); !added) return added;
        continue;
      }
      RdfTerm term = rdf_attribute_term(property, attribute);
      if (term != RdfTerm::Id && term != RdfTerm::Datatype) return failure("invalid literal-property attribute");
    }
    // Text and comments are the literal's content; an element or instruction child makes it
    // invalid.
    if (has_element_or_instruction_child(property)) return failure("invalid child of literal RDF property");
    keep_value_state(state, *is_value, std::move(literal));
    return {};
  }

  // Besides xml:lang, which becomes a qualifier of the nested node, only rdf:ID may appear on a
  // resource property.
  Check resource_property(xml::Node property, RdfNodeState& state) {
    auto is_value = add_property(state, property);
    if (!is_value) return failure(std::move(is_value.error()));
    bool has_lang = false;
    for (std::size_t i = 0; i < property.attribute_count(); ++i) {
      xml::Attribute attribute = property.attribute_at(i);
      if (is_xml_lang(attribute)) {
        has_lang = true;
      } else if (rdf_attribute_term(property, attribute) != RdfTerm::Id) {
        return failure("invalid resource-property attribute");
      }
    }
    // Only the last counted child is kept, which is enough because any count other than one fails.
    xml::Node node;
    std::size_t count = 0;
    for (xml::Node child : property.children()) {
      if (is_skipped_in_lists(child)) continue;
      ++count;
      node = child;
    }
    // For example, two rdf:Description children give a count of 2, and a lone processing
    // instruction gives 1 but fails is_element.
    if (count != 1 || !node.is_element()) return failure("resource property must contain exactly one RDF node element");
    RdfNodeState resource;
    resource.kind = is_rdf_array(node) ? RdfCompoundKind::Array : RdfCompoundKind::Struct;
    if (has_lang) {
      if (auto added = resource.add_qualifier(ns::xml, "lang"); !added) return added;
    }
    if (resource.kind == RdfCompoundKind::Struct && node.namespace_uri() != ns::rdf &&
        node.local_name() != "Description") {
      // A typed node: its type is a qualifier of the structure.
      if (auto added = resource.add_qualifier(ns::rdf, "type"); !added) return added;
    }
    // The nested node is checked with `resource` as its state and top_level false, so its
    // attributes and properties become fields or array items, typed nodes are accepted and
    // rdf:about is not tracked.
    if (auto checked = node_element(node, resource, false); !checked) return checked;
    // This runs after every field is known, because it compares all of them with the qualifiers.
    if (auto fixed = resource.fixup_qualified_value(); !fixed) return fixed;
    keep_value_state(state, *is_value, std::move(resource));
    return {};
  }

  // With parseType="Resource" the property element itself is the structure and its children are
  // the fields; only xml:lang, rdf:ID and rdf:parseType may appear on it.
  Check parse_type_resource_property(xml::Node property, RdfNodeState& state) {
    auto is_value = add_property(state, property);
    if (!is_value) return failure(std::move(is_value.error()));
    RdfNodeState resource;
    resource.kind = RdfCompoundKind::Struct;
    for (std::size_t i = 0; i < property.attribute_count(); ++i) {
      xml::Attribute attribute = property.attribute_at(i);
      if (is_xml_lang(attribute)) {
        if (auto added = resource.add_qualifier(ns::xml, "lang"); !added) return added;
        continue;
      }
      RdfTerm term = rdf_attribute_term(property, attribute);
      if (term != RdfTerm::Id && term != RdfTerm::ParseType) return failure("invalid rdf:parseType Resource attribute");
    }
    if (auto checked = property_element_list(property, resource, false); !checked) return checked;
    if (auto fixed = resource.fixup_qualified_value(); !fixed) return fixed;
    keep_value_state(state, *is_value, std::move(resource));
    return {};
  }

  // rdf:resource, rdf:nodeID and rdf:ID are absent from this list because the empty form gives
  // them a meaning.
  static bool is_forbidden_on_empty_property(RdfTerm term) {
    switch (term) {
      case RdfTerm::Rdf:
      case RdfTerm::About:
      case RdfTerm::ParseType:
      case RdfTerm::Datatype:
      case RdfTerm::Description:
      case RdfTerm::Li:
      case RdfTerm::Old:
        return true;
      default:
        return false;
    }
  }

  // Two passes: the first rejects bad attributes and conflicts before the property is recorded,
  // the second records fields and qualifiers. Any child other than a comment fails, including
  // whitespace text.
  Check empty_property(xml::Node property, RdfNodeState& state) {
    for (xml::Node child : property.children()) {
      if (child.kind() != xml::NodeKind::Comment) {
        return failure("nested content is not allowed on an empty RDF property");
      }
    }
    bool has_resource = false;
    bool has_node_id = false;
    bool has_property_attributes = false;
    std::optional<std::size_t> value_attribute;
    for (std::size_t i = 0; i < property.attribute_count(); ++i) {
      xml::Attribute attribute = property.attribute_at(i);
      RdfTerm term = rdf_attribute_term(property, attribute);
      if (is_forbidden_on_empty_property(term)) return failure("unrecognized empty-property attribute");
      switch (term) {
        case RdfTerm::Id:
          break;
        case RdfTerm::Resource:
          // The flags catch each conflict in either attribute order: rdf:resource after rdf:value
          // or rdf:nodeID fails here, and the reverse orders fail at the rdf:nodeID and rdf:value
          // cases.
          if (value_attribute || has_node_id) return failure("conflicting rdf:resource, rdf:nodeID, or rdf:value");
          has_resource = true;
          break;
        case RdfTerm::NodeId:
          if (has_resource) return failure("conflicting rdf:resource and rdf:nodeID");
          has_node_id = true;
          break;
        default:
          if (is_rdf_value(attribute)) {
            if (has_resource) return failure("conflicting rdf:value and rdf:resource");
            // The index lets the second pass skip the rdf:value attribute, which carries the value
            // rather than a qualifier.
            value_attribute = i;
          } else if (!is_xml_lang(attribute)) {
            has_property_attributes = true;
          }
          break;
      }
    }
    auto is_value = add_property(state, property);
    if (!is_value) return failure(std::move(is_value.error()));
    RdfNodeState empty;
    // For example, x:p x:a="1" x:b="2" is a structure with fields a and b; adding rdf:value="v"
    // instead makes a and b qualifiers of the simple value v.
    bool is_struct = has_property_attributes && !value_attribute;
    if (is_struct) empty.kind = RdfCompoundKind::Struct;
    for (std::size_t i = 0; i < property.attribute_count(); ++i) {
      if (value_attribute == i) continue;
      xml::Attribute attribute = property.attribute_at(i);
      RdfTerm term = rdf_attribute_term(property, attribute);
      if (is_forbidden_on_empty_property(term)) return failure("unrecognized empty-property attribute");
      if (term == RdfTerm::Id || term == RdfTerm::NodeId) continue;
      if (term == RdfTerm::Resource) {
        if (auto added = empty.add_qualifier(ns::rdf, "resource"); !added) return added;
        continue;
      }
      // xml:lang is excluded so that it stays a qualifier even when the other attributes form a
      // structure.
      if (is_struct && !is_xml_lang(attribute)) {
        // The attributes are the fields of a structure.
        if (auto added = empty.add_child(namespace_of(attribute.namespace_uri()), attribute.local_name()); !added) {
          return failure(std::move(added.error()));
        }
        continue;
      }
      // Unprefixed attributes other than rdf:ID and rdf:about reach this point with an empty
      // namespace and are rejected as qualifiers.
      if (attribute.namespace_uri().empty()) return failure("qualifier has no XML namespace");
      if (auto added = empty.add_qualifier(attribute.namespace_uri(), attribute.local_name()); !added) return added;
    }
    keep_value_state(state, *is_value, std::move(empty));
    return {};
  }

  // Set by the first non-empty top-level rdf:about; it is compared as a view of the document's
  // text.
  std::optional<std::string_view> top_level_about_;
};

}  // namespace

// Names outside the rdf namespace give Other without a lookup; inside it, the local name is
// compared exactly against the twelve entries.
RdfTerm rdf_term(std::string_view namespace_uri, std::string_view local_name) {
  if (namespace_uri != ns::rdf) return RdfTerm::Other;
  struct Entry {
    std::string_view name;
    RdfTerm term;
  };
  static constexpr std::array<Entry, 12> terms = {{
      {"RDF", RdfTerm::Rdf},
      {"ID", RdfTerm::Id},
      {"about", RdfTerm::About},
      {"parseType", RdfTerm::ParseType},
      {"resource", RdfTerm::Resource},
      {"nodeID", RdfTerm::NodeId},
      {"datatype", RdfTerm::Datatype},
      {"Description", RdfTerm::Description},
      {"li", RdfTerm::Li},
      {"aboutEach", RdfTerm::Old},
      {"aboutEachPrefix", RdfTerm::Old},
      {"bagID", RdfTerm::Old},
  }};
  for (const Entry& entry : terms) {
    if (entry.name == local_name) return entry.term;
  }
  return RdfTerm::Other;
}

RdfTerm rdf_attribute_term(xml::Node element, xml::Attribute attribute) {
  // A namespaced attribute is classified by its own namespace; only unprefixed attributes depend
  // on the element's namespace.
  if (!attribute.namespace_uri().empty()) return rdf_term(attribute.namespace_uri(), attribute.local_name());
  if (element.namespace_uri() == ns::rdf) {
    if (attribute.local_name() == "ID") return RdfTerm::Id;
    if (attribute.local_name() == "about") return RdfTerm::About;
  }
  return RdfTerm::Other;
}

// Decodes the UTF-8 text code point by code point with next_code_point, which advances `position`;
// empty text counts as whitespace.
bool java_text_is_whitespace(std::string_view text) {
  std::size_t position = 0;
  while (position < text.size()) {
    char32_t c = next_code_point(text, position);
    bool whitespace = (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x1680 ||
                      (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
                      c == 0x205F || c == 0x3000;
    if (!whitespace) return false;
  }
  return true;
}

// The namespace goes through ns::aliased before comparison, so two aliased URIs for one schema
// collide as a duplicate. rdf:li and rdf:value are never inserted into `children`, since array
// items repeat by design.
std::expected<bool, std::string> RdfNodeState::add_child(std::optional<std::string_view> namespace_uri,
                                                         std::string_view local_name) {
  if (!namespace_uri) return std::unexpected(format("property {} has no XML namespace", quoted(local_name)));
  RdfName name{ns::aliased(*namespace_uri), local_name};
  if (name.first == ns::rdf && name.second == "li") {
    if (kind != RdfCompoundKind::Array) return std::unexpected(std::string("misplaced rdf:li element"));
    return false;
  }
  if (name.first == ns::rdf && name.second == "value") {
    if (kind != RdfCompoundKind::Struct) return std::unexpected(std::string("misplaced rdf:value element"));
    return true;
  }
  if (!children.insert(name).second) {
    return std::unexpected(format("XMP property {} is declared more than once", brace_name(name)));
  }
  return false;
}

// Qualifier names are compared with their namespace as written, without aliasing.
std::expected<void, std::string> RdfNodeState::add_qualifier(std::string_view namespace_uri,
                                                             std::string_view local_name) {
  RdfName name{namespace_uri, local_name};
  if (!qualifiers.insert(name).second) return std::unexpected(format("duplicate qualifier {}", brace_name(name)));
  return {};
}

// Example: parseType="Resource" with xml:lang="en" around an rdf:value that also has xml:lang
// fails, because both languages land in this node's qualifiers.
std::expected<void, std::string> RdfNodeState::fixup_qualified_value() {
  if (!value_child) return {};
  for (const RdfName& qualifier : value_child->qualifiers) {
    if (!qualifiers.insert(qualifier).second) {
      return std::unexpected(std::string("duplicate qualifier on rdf:value property"));
    }
  }
  for (const RdfName& child : children) {
    if (child.first == ns::rdf && child.second == "value") continue;
    if (!qualifiers.insert(child).second) {
      return std::unexpected(std::string("duplicate field and qualifier on rdf:value property"));
    }
  }
  return {};
}

// `positions` are offsets of CDATA sections within the root's source range; when there are none,
// the ranges of iX:changes properties are never collected.
std::expected<void, std::string> validate_cdata_usage(xml::Node root) {
  std::vector<std::size_t> positions = cdata_positions(root.source(), root.range());
  if (positions.empty()) return {};
  std::vector<xml::ByteRange> allowed;
  for (xml::Node description : top_level_descriptions(root)) {
    for (xml::Node child = description.first_child_element(); child; child = child.next_sibling_element()) {
      if (is_ignored_ix_changes_property(child)) allowed.push_back(child.range());
    }
  }
  // Both lists are in document order and the ranges do not overlap.
  std::size_t next_range = 0;
  for (std::size_t position : positions) {
    while (next_range < allowed.size() && allowed[next_range].end <= position) ++next_range;
    if (next_range == allowed.size() || position < allowed[next_range].begin) {
      return std::unexpected(std::string("CDATA nodes are not accepted by the XMP 2004 RDF parser"));
    }
  }
  return {};
}

// A fresh GrammarWalk per call means the top-level rdf:about of one packet is never compared with
// another's.
std::expected<void, std::string> validate_rdf_grammar(xml::Node root) { return GrammarWalk().node_element_list(root); }

}  // namespace vellox::metadata
