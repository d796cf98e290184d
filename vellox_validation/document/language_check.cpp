/*
 * Checks one dictionary's /Lang entry against a grammar the caller supplies. The value is
 * resolved, decoded as PDF text and passed to the grammar, and a finding is made only when the
 * grammar rejects it. An absent key, a missing object or a value that is not a string gives no
 * finding; any other resolution error, such as the depth bound, is returned to the caller.
 */
#include "vellox_validation/document/language_check.hpp"

#include "vellox_validation/core/format.hpp"
#include "vellox_validation/core/pdf_text.hpp"
#include "vellox_validation/document/object_resolution.hpp"

namespace vellox::language {

Result<std::optional<RuleFailure>> inspect_dictionary_with(const reader::Document* document,
                                                            const reader::Object& dictionary,
                                                            std::optional<PdfObjectId> object_id,
                                                            std::string_view context, Grammar grammar,
                                                            std::uint64_t max_depth) {
  auto lang = dictionary.get("Lang");
  if (!lang) return std::optional<RuleFailure>();
  auto resolved = resolve(document, *lang, max_depth);
  if (!resolved) {
    // A missing object is absent; the depth bound ends the inspection.
    if (resolved.error().kind() == PdfErrorKind::UnexpectedObject) return std::optional<RuleFailure>();
    return std::unexpected(resolved.error());
  }
  // A name or number here is not this check's concern and passes silently.
  if (!resolved->is_string()) return std::optional<RuleFailure>();
  std::string text = decode_pdf_text_string(resolved->string_bytes());
  if (grammar(text)) return std::optional<RuleFailure>();
  // The finding carries object_id exactly as given, so it is empty for a direct dictionary when
  // the caller passes none.
  return std::optional<RuleFailure>(
      RuleFailure{format("{} /Lang is not an RFC 1766 language identifier", context), object_id});
}

}  // namespace vellox::language
