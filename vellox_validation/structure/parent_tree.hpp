#pragma once
// The structure tree's /ParentTree (ISO 32000-1 14.7.4.4), flattened once per
// run so that every annotation, widget and field finds its structure parent
// by key instead of searching the number tree again.

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/limits.hpp"
#include "vellox_validation/model/inspection_context.hpp"
#include "vellox_validation/reader/reader.hpp"

namespace vellox {

// The number tree walked depth first, a node's /Nums before its /Kids, as a
// search for one key would walk it: the first pair met for a key wins.
// A walk that hits a bound (a cycle through /Kids, a tree deeper than
// max_reference_depth, more than max_object_count nodes) keeps the error
// and what it had found before it: a key found earlier still answers, any
// other lookup returns the error, exactly as a search would have ended.
class ParentTreeIndex {
 public:
  // Flattens the ParentTree of the catalog's StructTreeRoot; an empty index
  // when any link is missing. Only resolution bounds can stop the build.
  static ParentTreeIndex build(const reader::Document& document, const std::optional<reader::Object>& catalog,
                               const SafetyLimits& limits);
  // The shared index of this run, built by the first caller.
  static const ParentTreeIndex& of_run(const InspectionContext& context);

  // The value stored under `key` (unresolved), nothing when there is none,
  // or the error that ended the walk before `key` was met.
  Result<std::optional<reader::Object>> find(std::int64_t key) const;
  std::size_t size() const { return entries_.size(); }

 private:
  std::unordered_map<std::int64_t, reader::Object> entries_;
  std::optional<PdfError> error_;
};

}  // namespace vellox
