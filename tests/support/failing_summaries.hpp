#pragma once
// Summaries and documents on which every rule of the collector has something
// to report, for tests of the rule sequences and the rule index.

#include <optional>
#include <string>

#include "vellox_validation/model/pdf_document.hpp"
#include "vellox_validation/validation/report.hpp"
#include "vellox_validation/validation/inspection.hpp"

namespace vellox::test {

RuleFailure finding(std::string description, std::optional<PdfObjectId> object_id = std::nullopt);

// Every finding list holds one finding (its description names the list, the
// object is 7 0); every flag and context is at its failing value.
InspectionSummary failing_summary();

// A document that fails every document-level, metadata, identification and
// output-intent rule: encrypted (content readable), no catalog, a broken
// metadata stream, and, `with_xmp`, an XMP record full of findings (without
// it, the rules that need an identification schema fail instead).
PdfDocument failing_document(bool with_xmp);

}  // namespace vellox::test
