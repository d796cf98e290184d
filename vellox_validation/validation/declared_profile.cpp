// The profile a document declares through its XMP identification schemas.

#include "vellox_validation/core/format.hpp"
#include "vellox_validation/metadata/values.hpp"
#include "vellox_validation/core/text.hpp"
#include "vellox_validation/validation/pipeline.hpp"

namespace vellox {
namespace {

// Wraps a message as an invalid-declaration error, so each helper below can return it directly as
// the unexpected side of its result.
std::unexpected<ValidationError> invalid(std::string message) {
  return std::unexpected(ValidationError::invalid_profile_declaration(std::move(message)));
}

// Maps the single pdfaid:part and the optional single pdfaid:conformance to a profile. The checks
// run in order: both schemas present, part count, part parses as an integer, then conformance
// count. For example, part "2" with conformance "U" gives PdfA2u, while part 1 with "U" falls
// through to the unsupported-profile error.
std::expected<ValidationProfile, ValidationError> declared_pdfa_profile(const XmpMetadata& xmp) {
  if (xmp.pdfua_identification_present) {
    return invalid("both PDF/A and PDF/UA identification schemas are present");
  }
  if (xmp.pdfa_parts.size() != 1) {
    return invalid(format("expected exactly one pdfaid:part value, found {}", list_form(xmp.pdfa_parts)));
  }
  auto part = metadata::xmp_integer_value(xmp.pdfa_parts.front());
  if (!part) return invalid(format("pdfaid:part value {} is not an integer", quoted(xmp.pdfa_parts.front())));
  if (xmp.pdfa_conformances.size() > 1) {
    return invalid(
        format("expected at most one pdfaid:conformance value, found {}", list_form(xmp.pdfa_conformances)));
  }
  // A null pointer means there is no conformance value. A value longer than one character also
  // skips the table and is reported by the error below.
  const std::string* conformance = xmp.pdfa_conformances.empty() ? nullptr : &xmp.pdfa_conformances.front();
  if (conformance && conformance->size() == 1) {
    char level = (*conformance)[0];
    using P = ValidationProfile;
    if (*part == 1 && level == 'B') return P::PdfA1b;
    if (*part == 1 && level == 'A') return P::PdfA1a;
    if (*part == 2 && level == 'B') return P::PdfA2b;
    if (*part == 2 && level == 'A') return P::PdfA2a;
    if (*part == 2 && level == 'U') return P::PdfA2u;
    if (*part == 3 && level == 'B') return P::PdfA3b;
    if (*part == 3 && level == 'A') return P::PdfA3a;
    if (*part == 3 && level == 'U') return P::PdfA3u;
  }
  // An absent conformance is shown as None and a present one as Some(...), for example Some("AB").
  std::string shown = conformance ? format("Some({})", quoted(*conformance)) : std::string("None");
  return invalid(format("pdfaid:part {} and pdfaid:conformance {} do not identify a supported PDF/A profile", *part,
                        shown));
}

std::expected<ValidationProfile, ValidationError> declared_pdfua_profile(const XmpMetadata& xmp) {
  if (xmp.pdfua_parts.size() != 1) {
    return invalid(format("expected exactly one pdfuaid:part value, found {}", list_form(xmp.pdfua_parts)));
  }
  auto part = metadata::xmp_integer_value(xmp.pdfua_parts.front());
  if (!part) return invalid(format("pdfuaid:part value {} is not an integer", quoted(xmp.pdfua_parts.front())));
  if (*part == 1) return ValidationProfile::PdfUa1;
  return invalid(format("pdfuaid:part {} does not identify a supported PDF/UA profile", *part));
}

}  // namespace

// A parse error takes priority over everything else. A missing XMP and an XMP with neither
// identification schema both give the missing-declaration error. The PDF/A schema is checked
// first, so when both schemas are present declared_pdfa_profile reports the conflict.
std::expected<ValidationProfile, ValidationError> declared_profile(const PdfDocument& document) {
  if (document.xmp_parse_error) {
    return invalid(format("XMP metadata could not be parsed: {}", *document.xmp_parse_error));
  }
  if (!document.xmp) return std::unexpected(ValidationError::missing_profile_declaration());
  const XmpMetadata& xmp = *document.xmp;
  if (xmp.pdfa_identification_present) return declared_pdfa_profile(xmp);
  if (xmp.pdfua_identification_present) return declared_pdfua_profile(xmp);
  return std::unexpected(ValidationError::missing_profile_declaration());
}

}  // namespace vellox
