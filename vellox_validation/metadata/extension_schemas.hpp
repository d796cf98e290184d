#pragma once
// PDF/A extension schemas (pdfaExtension:schemas): the shape of their
// declarations, and the properties and value types they declare.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "vellox_validation/xml/document.hpp"

namespace vellox::metadata {

// A declared value type: simple, or a structure with its field namespace and
// each field's value type.
struct ExtensionTypeDefinition {
  struct Structured {
    std::string namespace_uri;
    std::map<std::string, std::string> fields;  // field name -> value type

    friend bool operator==(const Structured&, const Structured&) = default;
  };
  std::optional<Structured> structured;  // none for a simple type

  friend bool operator==(const ExtensionTypeDefinition&, const ExtensionTypeDefinition&) = default;
};

struct ExtensionSchemaDefinitions {
  // (namespace URI, property name) -> value type, for declared properties
  // whose value type is known.
  std::map<std::pair<std::string, std::string>, std::string> properties;
  // namespace URI -> (type key -> definition), per declaring schema.
  std::map<std::string, std::map<std::string, ExtensionTypeDefinition>> types;
};

// Numbers (1 to 19) of the extension-schema tests that fail.
std::set<std::uint8_t> inspect_extension_schemas(xml::Node root, std::string_view text);

ExtensionSchemaDefinitions extension_schema_property_definitions(xml::Node root, std::string_view text);

// "{namespace}name" of each property outside the predefined namespaces that
// no extension schema declares.
std::set<std::string> inspect_undefined_extension_xmp_properties(xml::Node root,
                                                                 const ExtensionSchemaDefinitions& definitions,
                                                                 bool pdfa23);

// "{namespace}name (type)" of each such property whose value does not have
// the shape of its declared type, or "(undefined)" without a declaration.
std::set<std::string> inspect_extension_xmp_value_types(xml::Node root, const ExtensionSchemaDefinitions& definitions,
                                                        bool pdfa23);

}  // namespace vellox::metadata
