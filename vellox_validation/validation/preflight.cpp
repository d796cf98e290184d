// The lazy run's preflight: non-conformance that the loaded document and its
// XMP already show, decided before any inspector runs.

#include "vellox_validation/metadata/values.hpp"
#include "vellox_validation/validation/pipeline.hpp"

namespace vellox {
namespace {

bool single_integer_equal(const std::vector<std::string>& values, int expected) {
  if (values.size() != 1) return false;
  auto value = metadata::xmp_integer_value(values.front());
  return value && *value == expected;
}

bool pdfua_preflight_fails(const ValidationPreparation& preparation, const syntax::SyntaxSummary& syntax) {
  const PdfDocument& d = preparation.normalized;
  if (!d.xmp || !d.xmp->pdfua_identification_present) return true;
  const XmpMetadata& xmp = *d.xmp;
  if (!single_integer_equal(xmp.pdfua_parts, 1)) return true;
  for (std::uint8_t test : {3, 4, 5}) {
    if (xmp.pdfua_identification_prefix_failed_tests.contains(test)) return true;
  }
  // Bit 10 of P lets assistive technology extract the content.
  if (d.encrypted && (!d.encryption_permissions || (*d.encryption_permissions & 512) == 0)) return true;
  if (!syntax.header.has_valid_pdfa23_header) return true;
  if (!d.catalog_metadata.is_valid()) return true;
  if (!xmp.dc_title_present) return true;
  return false;
}

bool trailer_ids_fail(ValidationProfile profile, const syntax::HeaderSummary& header, const PdfDocument& d) {
  auto present_non_empty = [](const std::optional<std::string>& id) { return id && !id->empty(); };
  if (profile.is_pdfa_2_or_3()) {
    return header.is_linearized ? !present_non_empty(header.first_linearized_trailer_id)
                                : !present_non_empty(header.last_trailer_id);
  }
  if (header.is_linearized) {
    if (!header.has_first_linearized_trailer_id) return true;
    if (header.last_trailer_id &&
        (!header.first_linearized_trailer_id || *header.first_linearized_trailer_id != *header.last_trailer_id)) {
      return true;
    }
    return false;
  }
  return !header.last_trailer_id && !d.trailer_id;
}

bool conformance_matches(ValidationProfile profile, const std::string& conformance) {
  if (conformance.size() != 1) return false;
  char c = conformance[0];
  switch (profile) {
    // A PDF/A-1a file also conforms to PDF/A-1b.
    case ValidationProfile::PdfA1b: return c == 'A' || c == 'B';
    case ValidationProfile::PdfA1a:
    case ValidationProfile::PdfA2a:
    case ValidationProfile::PdfA3a: return c == 'A';
    case ValidationProfile::PdfA2b:
    case ValidationProfile::PdfA3b: return c == 'B';
    case ValidationProfile::PdfA2u:
    case ValidationProfile::PdfA3u: return c == 'U';
    default: return false;
  }
}

bool pdfa_preflight_fails(const ValidationPreparation& preparation, const syntax::SyntaxSummary& syntax,
                          ValidationProfile profile) {
  const PdfDocument& d = preparation.normalized;
  ValidationFailures header_failures;
  syntax::validate_header(profile, syntax.header, header_failures);
  if (!header_failures.is_empty()) return true;
  if (trailer_ids_fail(profile, syntax.header, d)) return true;
  if (d.encrypted || !d.catalog_present) return true;
  if (!d.catalog_metadata.is_valid() || d.catalog_metadata.has_filter || d.xmp_parse_error || !d.xmp) return true;
  const XmpMetadata& xmp = *d.xmp;
  if (xmp.packet_header_has_bytes || xmp.packet_header_has_encoding || !xmp.pdfa_identification_present) return true;
  if (profile.is_pdfa_2_or_3() && !xmp.actual_encoding_is_utf8) return true;
  if (!xmp.invalid_predefined_xmp_properties.empty() || !xmp.invalid_predefined_xmp_value_types.empty() ||
      !xmp.undefined_extension_xmp_properties.empty() || !xmp.invalid_extension_xmp_value_types.empty() ||
      !xmp.extension_schema_failed_tests.empty()) {
    return true;
  }
  bool ignore_seven = profile == ValidationProfile::PdfA3a || profile == ValidationProfile::PdfA3u;
  for (std::uint8_t test : xmp.identification_prefix_failed_tests) {
    if (!(ignore_seven && test == 7)) return true;
  }
  if (!single_integer_equal(xmp.pdfa_parts, *profile.pdfa_part())) return true;
  if (xmp.pdfa_conformances.size() != 1 || !conformance_matches(profile, xmp.pdfa_conformances.front())) return true;
  return false;
}

}  // namespace

bool has_preflight_failure(const ValidationPreparation& preparation, const syntax::SyntaxSummary& syntax,
                           ValidationProfile profile) {
  if (profile.is_pdfua()) return pdfua_preflight_fails(preparation, syntax);
  return pdfa_preflight_fails(preparation, syntax, profile);
}

}  // namespace vellox
