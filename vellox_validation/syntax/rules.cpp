// The file-structure rules of the header, the end of the file and the
// trailer identifiers.

#include "vellox_validation/syntax/syntax.hpp"

namespace vellox::syntax {

namespace {

void push_conformance(ValidationFailures& failures, std::string_view rule_id, std::string_view message) {
  failures.push(failure(rule_id, std::string(message), std::nullopt, FailureCategory::Conformance));
}

bool present_and_non_empty(const std::optional<std::string>& id) { return id && !id->empty(); }

}  // namespace

void validate_header(ValidationProfile profile, const HeaderSummary& header, ValidationFailures& failures) {
  if (!profile.is_pdfa()) return;
  bool header_ok = profile.is_pdfa_1() ? header.has_valid_header : header.has_valid_pdfa23_header;
  if (!header_ok) {
    push_conformance(failures, "PDFA1B-HEADER-001", "the file must start with a PDF header in the form %PDF-n.m");
  }
  if (!header.has_binary_comment) {
    push_conformance(failures, "PDFA1B-HEADER-BINARY-COMMENT-001",
                     "the PDF header must be immediately followed by a comment with four bytes above 127");
  }
  if (header.has_post_eof_data) {
    push_conformance(failures, "PDFA1B-POST-EOF-DATA-001", "data follows the last %%EOF marker");
  }
}

void validate_trailer_ids(ValidationProfile profile, const HeaderSummary& header, const PdfDocument& document,
                          ValidationFailures& failures) {
  if (!profile.is_pdfa()) return;
  bool passes = false;
  if (profile.is_pdfa_1()) {
    // ISO 19005-1 6.1.3: the ID of the first-page trailer of a linearized
    // file, otherwise of the (last) file trailer.
    passes = header.is_linearized ? header.has_first_linearized_trailer_id
                                   : header.last_trailer_id.has_value() || document.trailer_id.has_value();
  } else {
    passes = header.is_linearized ? present_and_non_empty(header.first_linearized_trailer_id)
                                  : present_and_non_empty(header.last_trailer_id);
  }
  if (!passes) {
    push_conformance(failures, "PDFA1B-TRAILER-ID-001", "the applicable document trailer does not contain an ID entry");
  }
  if (profile.is_pdfa_1() && header.is_linearized && header.last_trailer_id &&
      (!header.first_linearized_trailer_id || *header.first_linearized_trailer_id != *header.last_trailer_id)) {
    push_conformance(failures, "PDFA1B-LINEARIZED-TRAILER-ID-001",
                     "the first-page and last trailer ID values differ in a linearized PDF");
  }
}

void validate_pdfua_header(const HeaderSummary& header, ValidationFailures& failures) {
  if (!header.has_valid_pdfa23_header) {
    push_conformance(failures, "PDFUA1-HEADER-001", "the file header must match %PDF-1.n with n between 0 and 7");
  }
}

}  // namespace vellox::syntax
