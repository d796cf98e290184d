#pragma once
// Properties of the XMP schemas that PDF/A admits without an extension
// schema, and the value types those properties must have.

#include <set>
#include <string>

#include "vellox_validation/xml/document.hpp"

namespace vellox::metadata {

// "{namespace}name" of each property in a predefined namespace that the
// schema does not define. `pdfa23` admits the schemas PDF/A-2 and PDF/A-3 add.
std::set<std::string> inspect_predefined_xmp_properties(xml::Node root, bool pdfa23);

// "{namespace}name (type)" of each predefined property whose value does not
// have the shape of its type.
std::set<std::string> inspect_predefined_xmp_value_types(xml::Node root, bool pdfa23);

}  // namespace vellox::metadata
