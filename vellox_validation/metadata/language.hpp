#pragma once
// Natural-language identifiers: /Lang entries and XMP xml:lang values.

#include <optional>
#include <string>
#include <string_view>


namespace vellox::language {

// PDF/A-1: letters only in every subtag; the empty value is valid.
bool is_language_tag(std::string_view bytes);
// PDF/A-2 and PDF/A-3: later subtags may hold digits; the empty value is valid.
bool is_language_tag_pdfa23(std::string_view bytes);
// PDF/UA-1: as PDF/A-2/3, but the empty value is invalid.
bool is_language_tag_pdfua1(std::string_view bytes);

using Grammar = bool (*)(std::string_view);


// "EN_us" -> "en-US"; "x-default" unchanged.
std::string normalize_xmp_language(std::string_view text);

}  // namespace vellox::language
