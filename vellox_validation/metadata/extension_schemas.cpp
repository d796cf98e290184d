#include "vellox_validation/metadata/extension_schemas.hpp"

namespace vellox::metadata {

// Extension schemas are not read yet: no findings and no declarations.
std::set<std::uint8_t> inspect_extension_schemas(xml::Node /*root*/, std::string_view /*text*/) { return {}; }

ExtensionSchemaDefinitions extension_schema_property_definitions(xml::Node /*root*/, std::string_view /*text*/) {
  return {};
}

std::set<std::string> inspect_undefined_extension_xmp_properties(xml::Node /*root*/,
                                                                 const ExtensionSchemaDefinitions& /*definitions*/,
                                                                 bool /*pdfa23*/) {
  return {};
}

std::set<std::string> inspect_extension_xmp_value_types(xml::Node /*root*/,
                                                        const ExtensionSchemaDefinitions& /*definitions*/,
                                                        bool /*pdfa23*/) {
  return {};
}

}  // namespace vellox::metadata
