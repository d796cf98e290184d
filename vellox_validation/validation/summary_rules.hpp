#pragma once
// Rules that read the summaries of several rooms.

#include "vellox_validation/content/content.hpp"
#include "vellox_validation/core/findings.hpp"
#include "vellox_validation/core/limits.hpp"
#include "vellox_validation/interactive/actions.hpp"
#include "vellox_validation/model/pdf_document.hpp"
#include "vellox_validation/structure/document_features.hpp"
#include "vellox_validation/syntax/object_limits.hpp"
#include "vellox_validation/syntax/stream_safety.hpp"
#include "vellox_validation/syntax/syntax.hpp"

namespace vellox {

namespace syntax {

// TRAILER-ID and, for PDF/A-1, LINEARIZED-TRAILER-ID. The reader's trailer
// identifier stands in when the scanner found none.
void validate_trailer_ids(ValidationProfile profile, const HeaderSummary& header, const PdfDocument& document,
                          ValidationFailures& failures);

}  // namespace syntax

namespace object_limits {

// The PDF/A implementation limits, of the scanned objects and of content.
void validate_object_limits(ValidationProfile profile, const ObjectLimitsSummary& summary,
                            const ContentExecutionSummary& content, ValidationFailures& failures);

}  // namespace object_limits

namespace stream_safety {

// The stream, filter, xref, hex-string and signature rules.
void validate_stream_safety(ValidationProfile profile, const StreamSafetySummary& summary,
                            const ContentExecutionSummary& content, ValidationFailures& failures);

}  // namespace stream_safety

namespace document_features {

// The document-feature rules of the PDF/A profiles, in reporting order.
void validate_document_features(ValidationProfile profile, const DocumentFeatureSummary& summary,
                                const ActionSummary& actions, ValidationFailures& failures);

}  // namespace document_features

}  // namespace vellox
