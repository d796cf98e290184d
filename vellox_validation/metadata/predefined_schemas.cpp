#include "vellox_validation/metadata/predefined_schemas.hpp"

namespace vellox::metadata {

// The predefined schema tables are not consulted yet: no findings.
std::set<std::string> inspect_predefined_xmp_properties(xml::Node /*root*/, bool /*pdfa23*/) { return {}; }

std::set<std::string> inspect_predefined_xmp_value_types(xml::Node /*root*/, bool /*pdfa23*/) { return {}; }

}  // namespace vellox::metadata
