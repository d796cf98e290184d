#pragma once
// Properties of the XMP schemas that PDF/A admits without an extension
// schema, the value types those properties must have, and the shape test
// that decides whether a property's value has a type's form.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vellox_validation/metadata/extension_schemas.hpp"
#include "vellox_validation/metadata/xmp_properties.hpp"
#include "vellox_validation/xml/document.hpp"

namespace vellox::metadata {

// The value type of a predefined property, as the table writes it (for
// example "bag text"); `pdfa23` admits the schemas PDF/A-2 and PDF/A-3 add
// and gives their types precedence.
std::optional<std::string_view> predefined_xmp2004_type(std::string_view namespace_uri, std::string_view name,
                                                        bool pdfa23);
// Whether some predefined property lies in this namespace.
bool predefined_xmp2004_namespace(std::string_view namespace_uri, bool pdfa23);

// The form under which value types are compared: lower case, without the
// "open/closed choice of" wording of XMP type names, trimmed. "Closed Choice
// of Text" and "Text" both give "text".
std::string xmp_type_key(std::string_view type);

// Declared value types of one extension schema, by type key.
using ExtensionTypes = std::map<std::string, ExtensionTypeDefinition>;

// Whether the property has the shape the value type requires: the array
// kind and items of bag/seq/alt types, xml:lang on a language alternative,
// the fields of a structure, the lexical form of a simple value. A type that
// `extension_types` declares takes precedence over a built-in one.
bool value_type_matches(const XmpProperty& property, std::string_view type, const ExtensionTypes* extension_types);

// The fields of a structure (rdf:parseType="Resource", a nested
// rdf:Description, or the value of a qualified property); none when the
// property is not a structure.
std::optional<std::vector<XmpProperty>> structured_xmp_fields(const XmpProperty& property);

// An element's child properties: its attributes outside the rdf and XML
// namespaces, then its child elements, in document order.
std::vector<XmpProperty> child_properties(xml::Node element);

// "{namespace}name" of each property in a predefined namespace that the
// schema does not define. `pdfa23` admits the schemas PDF/A-2 and PDF/A-3 add.
std::set<std::string> inspect_predefined_xmp_properties(xml::Node root, bool pdfa23);

// "{namespace}name (type)" of each predefined property whose value does not
// have the shape of its type, and "{namespace}name (undefined)" of each
// property of a predefined namespace that the schema does not define.
std::set<std::string> inspect_predefined_xmp_value_types(xml::Node root, bool pdfa23);

}  // namespace vellox::metadata
