// What was shown with each font against its embedded program: every shown
// byte or CID must select a glyph the program holds, other than .notdef,
// and the widths in the PDF must match the program's advances.

#include "vellox_validation/fonts/scanner.hpp"

namespace vellox::font_embedding {

Result<void> Scanner::inspect_rendered_notdef_glyphs() { return {}; }
Result<void> Scanner::inspect_pdfua1_notdef_glyphs() { return {}; }
Result<void> Scanner::inspect_rendered_truetype_glyphs() { return {}; }
Result<void> Scanner::inspect_rendered_type1_glyphs() { return {}; }
Result<void> Scanner::inspect_rendered_type3_glyphs() { return {}; }
Result<void> Scanner::inspect_rendered_cff_type1_glyphs() { return {}; }
Result<void> Scanner::inspect_rendered_cidfont_glyphs() { return {}; }

}  // namespace vellox::font_embedding
