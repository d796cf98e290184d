#pragma once
// The PDF/A and PDF/UA identification rules, and the PDF/A-1 consistency of
// the document information dictionary with the XMP metadata (ISO 19005-1
// 6.7.3).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vellox_validation/core/findings.hpp"
#include "vellox_validation/core/limits.hpp"
#include "vellox_validation/metadata/identification.hpp"
#include "vellox_validation/model/pdf_document.hpp"

namespace vellox::metadata {

// The identification properties that must hold exactly one value.
enum class DeclaredProperty : std::uint8_t { PdfaPart, PdfaConformance, PdfuaPart };

// Nothing when `values` holds exactly one value that matches `profile`;
// otherwise the failure (category Metadata) with `rule_id`. `values` absent
// means there is no XMP at all.
std::optional<ValidationFailure> require_single_declared_value(const std::vector<std::string>* values,
                                                               ValidationProfile profile, DeclaredProperty property,
                                                               std::string_view rule_id,
                                                               std::optional<PdfObjectId> object_id);

// PDF/A: the prefix rules in ascending test number (with XMP), then
// ID-SCHEMA, or ID-PART and the conformance rule.
void validate_pdfa_identification(ValidationProfile profile, const PdfDocument& document,
                                  ValidationFailures& failures);
// PDF/UA-1: ID-SCHEMA when the schema is missing, ID-PART in every case, then
// the prefix rules (with XMP).
void validate_pdfua_identification(const PdfDocument& document, ValidationFailures& failures);

// One Info-versus-XMP row: when `info` has `key`, fails unless `equivalent`
// accepts the Info text and the XMP values. The message lists the XMP values.
void compare_field(const DocumentMetadata& info, std::string_view key, std::span<const std::string> xmp_values,
                   std::string_view xmp_label, std::string_view rule_id, std::optional<PdfObjectId> object_id,
                   const std::function<bool(const std::string&, std::span<const std::string>)>& equivalent,
                   ValidationFailures& failures);

// The eight Info rules of PDF/A-1 (the caller restricts them to PDF/A-1).
void validate_info_consistency(const PdfDocument& document, ValidationFailures& failures);

}  // namespace vellox::metadata
