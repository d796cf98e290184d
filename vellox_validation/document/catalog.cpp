/*
 * Finds the document catalog through the trailer's Root entry. root_reference_id only reads the
 * reference. resolve_catalog resolves it and accepts the target only as a dictionary typed
 * Catalog; every other outcome except a resolution error gives an empty optional.
 */
#include "vellox_validation/document/catalog.hpp"

#include "vellox_validation/document/object_resolution.hpp"

namespace vellox {

std::optional<PdfObjectId> root_reference_id(const reader::Object& trailer) {
  auto root = trailer.get("Root");
  if (!root || !root->is_reference()) return std::nullopt;
  return root->reference_id();
}

Result<std::optional<Catalog>> resolve_catalog(const reader::Document& document, const reader::Object& trailer,
                                               std::uint64_t max_depth) {
  auto root = trailer.get("Root");
  // A direct dictionary in Root is not accepted; only an indirect reference can lead to a catalog.
  if (!root || !root->is_reference()) return std::optional<Catalog>();
  auto resolved = resolve_optional(&document, *root, max_depth);
  if (!resolved) return std::unexpected(resolved.error());
  // A reference that resolves to nothing means no catalog, not an error.
  if (!resolved->has_value()) return std::optional<Catalog>();
  const reader::Object& dictionary = **resolved;
  // A stream is not a catalog, even with /Type /Catalog in its dictionary.
  if (!dictionary.is_dictionary()) return std::optional<Catalog>();
  auto type = dictionary.get("Type");
  if (!type || !type->is_name("Catalog")) return std::optional<Catalog>();
  // The id comes from the trailer's reference, the object the dictionary was resolved from.
  return std::optional<Catalog>(Catalog{dictionary, root->reference_id()});
}

}  // namespace vellox
