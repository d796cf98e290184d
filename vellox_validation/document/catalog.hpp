#pragma once
// Finding the document catalog from the trailer.

#include <optional>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/object_id.hpp"
#include "vellox_validation/reader/reader.hpp"

namespace vellox {

struct Catalog {
  reader::Object dictionary;
  PdfObjectId object_id;
};

// The trailer's Root when it is a reference, whether or not it resolves.
std::optional<PdfObjectId> root_reference_id(const reader::Object& trailer);

// The catalog: Root must be a reference to a dictionary whose Type is the
// name Catalog. Only the depth bound is an error.
Result<std::optional<Catalog>> resolve_catalog(const reader::Document& document, const reader::Object& trailer,
                                               std::uint64_t max_depth);

}  // namespace vellox
