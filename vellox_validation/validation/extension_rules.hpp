#pragma once
// The rules behind the XMP schema findings: predefined-schema properties,
// extension properties and their declared shapes, and the numbered tests of
// the extension-schema description schemas (ISO 19005-1 6.7.8).

#include <cstdint>
#include <optional>
#include <string_view>

#include "vellox_validation/core/limits.hpp"
#include "vellox_validation/model/pdf_document.hpp"
#include "vellox_validation/validation/report.hpp"

namespace vellox::metadata {

struct ExtensionSchemaRule {
  std::string_view rule_id;
  std::string_view message;
};

// The rule of a failed extension-schema test (1 to 19); nothing otherwise.
std::optional<ExtensionSchemaRule> extension_schema_rule(std::uint8_t test);

// PREDEFINED-PROPERTY and PREDEFINED-VALUE-TYPE, then EXTENSION-PROPERTY-
// DEFINITION, PROPERTY-DEFINITION (PDF/A-2/3), EXTENSION-PROPERTY-VALUE-SHAPE
// and one failure per failed extension-schema test, ascending. Nothing
// without parsed XMP.
void validate_xmp_schemas(ValidationProfile profile, const PdfDocument& document, ValidationFailures& failures);

}  // namespace vellox::metadata
