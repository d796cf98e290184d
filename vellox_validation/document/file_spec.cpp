/*
 * Checks file-specification values through the shared resolution helpers. inspect reports an EF
 * entry as a rule failure. has_non_empty_f_and_uf requires both filename entries to be non-empty
 * strings. Resolution errors from either step pass straight to the caller.
 */
#include "vellox_validation/document/file_spec.hpp"

#include <string>

#include "vellox_validation/document/object_resolution.hpp"

namespace vellox::file_spec {

Result<std::optional<RuleFailure>> inspect(const reader::Document& document, const reader::Object& value,
                                           std::string_view context, std::uint64_t max_reference_depth) {
  auto resolved = resolve_optional(&document, value, max_reference_depth);
  if (!resolved) return std::unexpected(resolved.error());
  if (!resolved->has_value()) return std::nullopt;
  auto dictionary = dictionary_based(**resolved);
  // A value that resolves to neither a dictionary nor a stream's dictionary gives no finding.
  if (!dictionary) return std::nullopt;
  auto embedded = has_non_null_entry(&document, max_reference_depth, *dictionary, "EF");
  if (!embedded) return std::unexpected(embedded.error());
  if (!*embedded) return std::nullopt;
  std::optional<PdfObjectId> object_id;
  // A direct file-spec object has no object number, so the finding carries none.
  if (value.is_reference()) object_id = value.reference_id();
  return RuleFailure{std::string(context) + " contains an EF entry", object_id};
}

Result<bool> has_non_empty_f_and_uf(const reader::Document& document, const reader::Object& spec,
                                    std::uint64_t max_reference_depth) {
  auto f = has_non_empty_string_entry(&document, max_reference_depth, spec, "F");
  if (!f) return std::unexpected(f.error());
  // UF is never resolved when F already fails, so a depth error inside UF surfaces only when F
  // passes.
  if (!*f) return false;
  return has_non_empty_string_entry(&document, max_reference_depth, spec, "UF");
}

}  // namespace vellox::file_spec
