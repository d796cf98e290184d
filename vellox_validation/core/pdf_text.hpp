#pragma once
// PDF text strings (ISO 32000-1 7.9.2.2): UTF-16BE after FE FF, UTF-8 after
// EF BB BF, PDFDocEncoding otherwise; and name objects (7.3.5).

#include <string>
#include <string_view>

namespace vellox {

// The text of a PDF text string as UTF-8; undecodable input becomes U+FFFD.
std::string decode_pdf_text_string(std::string_view bytes);

// The Unicode value of one PDFDocEncoding byte (Annex D); 0xFFFD for the
// undefined codes 0x7F and 0x9F.
char32_t pdfdoc_codepoint(unsigned char byte);

// A name's bytes as written after the slash, number-sign escapes decoded
// (#20 -> space); a '#' not followed by two hex digits stays as it is.
std::string decode_pdf_name(std::string_view raw);

// Each byte as the character of the same code (Latin-1), as UTF-8.
std::string signature(std::string_view bytes);

}  // namespace vellox
