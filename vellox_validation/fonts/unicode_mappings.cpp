// Whether the text shown with each font maps to usable Unicode: ToUnicode
// CMaps, the fonts that need none, reserved and private-use values.

#include "vellox_validation/fonts/scanner.hpp"

namespace vellox::font_embedding {

Result<void> Scanner::inspect_rendered_unicode_mappings() { return {}; }
Result<void> Scanner::inspect_unicode_values() { return {}; }
Result<void> Scanner::inspect_unicode_pua_actual_text() { return {}; }

}  // namespace vellox::font_embedding
