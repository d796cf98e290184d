#pragma once
// Glyph-name sets of the text-extraction rules: the glyphs of the Symbol
// font's character set that have no standard Latin meaning, and the names
// that a reader can map to Unicode from the predefined encodings alone.

#include <string_view>

namespace vellox::font_embedding {

// One of the 123 Symbol-set glyph names (Greek letters, mathematical
// operators, arrows, card suits, bracket pieces ...) that identify a glyph
// as a symbol; the Symbol set's digits, punctuation and braces do not.
bool is_symbol_glyph_name(std::string_view name);

// A name of StandardEncoding (ISO 32000-1 Annex D).
bool is_standard_encoding_glyph_name(std::string_view name);

// A name that some code of StandardEncoding, MacRomanEncoding,
// MacExpertEncoding or WinAnsiEncoding (ISO 32000-1 Annex D) carries, a
// symbol glyph name, or ".notdef".
bool is_adobe_glyph_name(std::string_view name);

}  // namespace vellox::font_embedding
