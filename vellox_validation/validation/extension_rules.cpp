/*
 * Turns the XMP schema findings already recorded on the parsed metadata into Metadata failures
 * that point at the XMP object. validate_xmp_schemas reads the sets of bad predefined and
 * extension properties and pushes one failure per non-empty set, in a fixed order. It then maps
 * each failed extension-schema test number to its rule through extension_schema_rule, which looks
 * up a fixed table indexed from 1. Nothing is pushed when the document has no parsed XMP.
 */
#include "vellox_validation/validation/extension_rules.hpp"

#include <array>
#include <set>
#include <string>

#include "vellox_validation/core/format.hpp"

namespace vellox::metadata {
namespace {

// Position i holds test number i+1, so test 1 is the FIELDS rule and test 19 the FIELD-DESCRIPTION
// rule. Reordering the entries changes which rule each test reports.
constexpr std::array<ExtensionSchemaRule, 19> extension_schema_rules = {{
    {"PDFA1B-XMP-EXTENSION-FIELDS-001", "an XMP extension-schema object contains a field not defined by PDF/A-1"},
    {"PDFA1B-XMP-EXTENSION-CONTAINER-001", "pdfaExtension:schemas must use the pdfaExtension prefix and an rdf:Bag"},
    {"PDFA1B-XMP-EXTENSION-SCHEMA-NAME-001", "an extension schema definition has an invalid pdfaSchema:schema field"},
    {"PDFA1B-XMP-EXTENSION-SCHEMA-NAMESPACE-001",
     "an extension schema definition has an invalid pdfaSchema:namespaceURI field"},
    {"PDFA1B-XMP-EXTENSION-SCHEMA-PREFIX-001", "an extension schema definition has an invalid pdfaSchema:prefix field"},
    {"PDFA1B-XMP-EXTENSION-SCHEMA-PROPERTIES-001", "an extension schema definition has an invalid property sequence"},
    {"PDFA1B-XMP-EXTENSION-SCHEMA-VALUE-TYPES-001",
     "an extension schema definition has an invalid value-type sequence"},
    {"PDFA1B-XMP-EXTENSION-PROPERTY-NAME-001", "an extension-schema property has an invalid pdfaProperty:name field"},
    {"PDFA1B-XMP-EXTENSION-PROPERTY-VALUE-TYPE-001",
     "an extension-schema property has an invalid or undefined value type"},
    {"PDFA1B-XMP-EXTENSION-PROPERTY-CATEGORY-001", "an extension-schema property has an invalid category"},
    {"PDFA1B-XMP-EXTENSION-PROPERTY-DESCRIPTION-001", "an extension-schema property has an invalid description"},
    {"PDFA1B-XMP-EXTENSION-VALUE-TYPE-NAME-001", "an extension-schema value type has an invalid pdfaType:type field"},
    {"PDFA1B-XMP-EXTENSION-VALUE-TYPE-NAMESPACE-001", "an extension-schema value type has an invalid namespace URI"},
    {"PDFA1B-XMP-EXTENSION-VALUE-TYPE-PREFIX-001", "an extension-schema value type has an invalid prefix field"},
    {"PDFA1B-XMP-EXTENSION-VALUE-TYPE-DESCRIPTION-001", "an extension-schema value type has an invalid description"},
    {"PDFA1B-XMP-EXTENSION-VALUE-TYPE-FIELDS-001", "an extension-schema value type has an invalid field sequence"},
    {"PDFA1B-XMP-EXTENSION-FIELD-NAME-001", "an extension-schema field has an invalid name"},
    {"PDFA1B-XMP-EXTENSION-FIELD-VALUE-TYPE-001", "an extension-schema field has an invalid or undefined value type"},
    {"PDFA1B-XMP-EXTENSION-FIELD-DESCRIPTION-001", "an extension-schema field has an invalid description"},
}};

// Joins entries in the set's sorted order with ", ", so messages are stable across runs. An empty
// set yields an empty string, but the callers only pass non-empty sets.
std::string joined(const std::set<std::string>& entries) {
  std::string out;
  for (const std::string& entry : entries) {
    if (!out.empty()) out += ", ";
    out += entry;
  }
  return out;
}

}  // namespace

std::optional<ExtensionSchemaRule> extension_schema_rule(std::uint8_t test) {
  // Test 0 and any number above 19 yield nothing, so the caller silently skips unknown test
  // numbers.
  if (test < 1 || test > extension_schema_rules.size()) return std::nullopt;
  return extension_schema_rules[test - 1];
}

void validate_xmp_schemas(ValidationProfile profile, const PdfDocument& document, ValidationFailures& failures) {
  if (!document.xmp) return;
  const XmpMetadata& xmp = *document.xmp;
  // Every failure pushed here points at the XMP object and is in the Metadata category.
  auto push = [&](std::string_view rule_id, std::string message) {
    failures.push(failure(rule_id, std::move(message), document.xmp_object, FailureCategory::Metadata));
  };
  if (!xmp.invalid_predefined_xmp_properties.empty()) {
    push("PDFA1B-XMP-PREDEFINED-PROPERTY-001", format("XMP uses undefined predefined-schema properties: {}",
                                                      joined(xmp.invalid_predefined_xmp_properties)));
  }
  if (!xmp.invalid_predefined_xmp_value_types.empty()) {
    push("PDFA1B-XMP-PREDEFINED-VALUE-TYPE-001",
         format("XMP predefined-schema properties use incompatible value shapes: {}",
                joined(xmp.invalid_predefined_xmp_value_types)));
  }
  if (!xmp.undefined_extension_xmp_properties.empty()) {
    push("PDFA1B-XMP-EXTENSION-PROPERTY-DEFINITION-001",
         format("XMP extension properties are absent from the current extension schemas: {}",
                joined(xmp.undefined_extension_xmp_properties)));
  }
  // For PDF/A-2 and 3, this summary failure is added on top of the specific ones whenever there
  // are undefined extension properties or undefined predefined properties. PDF/A-1 gets only the
  // specific rules.
  if (profile.is_pdfa_2_or_3() &&
      (!xmp.undefined_extension_xmp_properties.empty() || !xmp.invalid_predefined_xmp_properties.empty())) {
    push("PDFA1B-XMP-PROPERTY-DEFINITION-001",
         "XMP contains a property not defined by a predefined or declared extension schema");
  }
  if (!xmp.invalid_extension_xmp_value_types.empty()) {
    push("PDFA1B-XMP-EXTENSION-PROPERTY-VALUE-SHAPE-001",
         format("XMP extension properties use incompatible declared value shapes: {}",
                joined(xmp.invalid_extension_xmp_value_types)));
  }
  // Pushes one failure per test number that has a table entry, in the container's iteration order.
  for (std::uint8_t test : xmp.extension_schema_failed_tests) {
    if (auto rule = extension_schema_rule(test)) push(rule->rule_id, std::string(rule->message));
  }
}

}  // namespace vellox::metadata
