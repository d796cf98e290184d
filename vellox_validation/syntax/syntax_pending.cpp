// Placeholder until the byte-level scanner lands: the scanner's functions
// answer "nothing found".
#include "vellox_validation/stream_safety.hpp"
#include "vellox_validation/syntax/syntax.hpp"

namespace vellox::syntax {

// An empty index with no revisions, objects, streams or keyword positions and a header count of
// zero, so every consumer finds nothing to check.
Result<RawScanIndex> scan_raw_index(Bytes, const SafetyLimits&) { return RawScanIndex{}; }
// An unchanged copy of the input, so the reader loads the bytes as given.
std::vector<std::uint8_t> repair_for_reader(Bytes bytes) { return {bytes.begin(), bytes.end()}; }
bool header_is_offset(Bytes) { return false; }
HeaderSummary inspect_header(Bytes, const RawScanIndex&) { return {}; }
// A default summary: every flag false and every map empty.
Result<SyntaxSummary> inspect(Bytes, const RawScanIndex&, const reader::Document&, const SafetyLimits&) {
  return SyntaxSummary{};
}
// These validators push no failure, so no byte-level rule can fire.
void validate_header(ValidationProfile, const HeaderSummary&, ValidationFailures&) {}
void validate_trailer_ids(ValidationProfile, const HeaderSummary&, const PdfDocument&, ValidationFailures&) {}
void validate_pdfua_header(const HeaderSummary&, ValidationFailures&) {}

}  // namespace vellox::syntax

namespace vellox {
void validate_object_limits(ValidationProfile, const ObjectLimitsSummary&, const ContentExecutionSummary&,
                            ValidationFailures&) {}
void validate_stream_safety(ValidationProfile, const StreamSafetySummary&, const ContentExecutionSummary&,
                            ValidationFailures&) {}
namespace stream_safety {
// An empty summary with no lists filled and every flag false, so the stream rules find nothing.
Result<StreamSafetySummary> inspect(const reader::Document&, std::span<const std::uint8_t>,
                                    const syntax::SyntaxSummary&, const syntax::RawScanIndex&, const SafetyLimits&) {
  return StreamSafetySummary{};
}
}  // namespace stream_safety
}  // namespace vellox
