#pragma once
// The XMP schemas that PDF/A admits without an extension schema, as data:
// their properties with value types, and the fields of the structured value
// types those properties use. PDF/A-1 admits the schemas of XMP 2004
// (ISO 19005-1 6.7.2); PDF/A-2 and PDF/A-3 also those of XMP 2005 and later.

#include <span>
#include <string_view>

namespace vellox::data {

// One property a line, "{namespace URI}LocalName=value type", lines ended by
// LF. The first table lists the properties that only PDF/A-2 and PDF/A-3
// admit (the schemas of XMP 2005 and later); where a property stands in both
// tables, the first table's type applies to those documents.
std::string_view predefined_xmp_properties_pdfa23();
std::string_view predefined_xmp_properties_common();

struct XmpStructField {
  std::string_view name;
  std::string_view type;
};

// A structured value type: its key (as value types are compared: lower case,
// without "closed choice of"), the namespace of its fields, its fields.
struct XmpStructuredType {
  std::string_view key;
  std::string_view field_namespace;
  std::span<const XmpStructField> fields;
};

std::span<const XmpStructuredType> predefined_xmp_structured_types();

}  // namespace vellox::data
