#pragma once
// Flattening the page tree into the ordered page list.

#include <optional>
#include <variant>
#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/limits.hpp"
#include "vellox_validation/core/object_id.hpp"
#include "vellox_validation/reader/reader.hpp"

namespace vellox {

// A page reached through a reference (Indirect) or written inline in its
// parent's Kids (Direct, holding the page dictionary).
class PageEntry {
 public:
  static PageEntry indirect(PdfObjectId id) { return PageEntry(id); }
  static PageEntry direct(reader::Object dictionary) { return PageEntry(std::move(dictionary)); }

  std::optional<PdfObjectId> object_id() const;
  // The page dictionary; nothing when an Indirect page is not in the table.
  std::optional<reader::Object> resolve(const reader::Document& document) const;

 private:
  explicit PageEntry(PdfObjectId id) : value_(id) {}
  explicit PageEntry(reader::Object dictionary) : value_(std::move(dictionary)) {}
  std::variant<PdfObjectId, reader::Object> value_;
};

// Depth-first, left to right. Cycles are skipped; too deep is ReferenceDepth,
// too many nodes TooManyObjects, an unknown node type UnexpectedObject.
Result<std::vector<PageEntry>> collect_pages(const reader::Document& document, const reader::Object& catalog,
                                             const SafetyLimits& limits);

}  // namespace vellox
