// The file-structure rules of the header and the end of the file.

#include "vellox_validation/syntax/syntax.hpp"

namespace vellox::syntax {

// Reads only the precomputed header summary and pushes one conformance failure for each failed
// check, so a file can collect up to three here.
void validate_header(ValidationProfile profile, const HeaderSummary& header, ValidationFailures& failures) {
  if (!profile.is_pdfa()) return;
  // PDF/A-1 is judged by has_valid_header and later parts by has_valid_pdfa23_header, but both
  // report the same rule id.
  bool header_ok = profile.is_pdfa_1() ? header.has_valid_header : header.has_valid_pdfa23_header;
  if (!header_ok) {
    failures.push_conformance("PDFA1B-HEADER-001", "the file must start with a PDF header in the form %PDF-n.m");
  }
  if (!header.has_binary_comment) {
    failures.push_conformance("PDFA1B-HEADER-BINARY-COMMENT-001",
                     "the PDF header must be immediately followed by a comment with four bytes above 127");
  }
  if (header.has_post_eof_data) {
    failures.push_conformance("PDFA1B-POST-EOF-DATA-001", "data follows the last %%EOF marker");
  }
}


void validate_pdfua_header(const HeaderSummary& header, ValidationFailures& failures) {
  // Reuses the PDF/A-2/3 header flag and checks no profile.
  if (!header.has_valid_pdfa23_header) {
    failures.push_conformance("PDFUA1-HEADER-001", "the file header must match %PDF-1.n with n between 0 and 7");
  }
}

}  // namespace vellox::syntax
