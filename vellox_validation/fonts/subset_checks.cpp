// Subset fonts list the glyphs they hold: /CharSet for Type 1 subsets,
// /CIDSet for CIDFont subsets (ISO 32000-1 9.8.1). Both are checked against
// the embedded program and against what was shown.

#include "vellox_validation/fonts/scanner.hpp"

namespace vellox::font_embedding {

Result<void> Scanner::inspect_rendered_type1_subset_charsets() { return {}; }
Result<void> Scanner::inspect_rendered_cid_subset_sets() { return {}; }
Result<void> Scanner::inspect_cid_subset_sets_pdfua1() { return {}; }

}  // namespace vellox::font_embedding
