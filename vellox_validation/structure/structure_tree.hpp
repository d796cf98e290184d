#pragma once
// The logical structure tree (ISO 32000-1, 14.7): the catalog's tagging
// facts, the role map, and one walk over the structure elements that hands
// each element to the element and table checks.
//
// The role map and the ParentTree are run-wide indexes: built once per run
// in `context.run.indexes` and shared with the annotation and form checks.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/object_id.hpp"
#include "vellox_validation/model/inspection_context.hpp"
#include "vellox_validation/reader/reader.hpp"
#include "vellox_validation/structure/document_features.hpp"

namespace vellox {

// The 49 standard structure types of ISO 32000-1, 14.8.4 (exact bytes).
bool is_standard_structure_type(std::string_view name);
// The same answer as a view into the fixed table (valid for the whole
// program), so that resolved types can be kept without copying.
std::optional<std::string_view> standard_structure_type(std::string_view name);

// The StructTreeRoot's /RoleMap with every name resolved once. A role map is
// a function from names to names, so following it from every key at once is
// one pass over a graph of out-degree one: each name is settled the first
// time a chain reaches it and never walked again.
class RoleMapIndex {
 public:
  // `max_steps` bounds the chains followed (the object-count limit); with 0
  // no cycle is looked for and nothing resolves.
  RoleMapIndex(std::map<std::string, std::string> mappings, std::uint64_t max_steps);
  // The resolutions view the names held in the summary: moving keeps them
  // valid, copying would not.
  RoleMapIndex(const RoleMapIndex&) = delete;
  RoleMapIndex& operator=(const RoleMapIndex&) = delete;
  RoleMapIndex(RoleMapIndex&&) = default;
  RoleMapIndex& operator=(RoleMapIndex&&) = default;

  const RoleMapSummary& summary() const { return summary_; }

  // The standard type `name` stands for: the name itself when it is
  // standard (even when the role map maps it elsewhere), otherwise the
  // first standard name on its chain of mappings, reached within
  // `max_steps` replacements; none for a chain that ends, loops or is too
  // long.
  std::optional<std::string_view> resolved_standard_type(std::string_view name) const;

 private:
  RoleMapSummary summary_;
  std::uint64_t max_steps_ = 0;
  // For each key: the standard type reached and the replacements it took.
  struct Resolution {
    std::optional<std::string_view> standard_type;
    std::uint64_t steps = 0;
  };
  std::unordered_map<std::string_view, Resolution> resolutions_;
};

// The run's role map, read from the catalog's StructTreeRoot the first time
// it is asked for. Empty (not present) without a StructTreeRoot dictionary
// or a /RoleMap dictionary.
Result<const RoleMapIndex*> role_map_index(const InspectionContext& context);

// The StructTreeRoot's /ParentTree (a number tree, ISO 32000-1 7.9.7) as a
// map from keys to values, read once per run. A key is found the way a
// depth-first search in file order finds it: the first pair with that key
// wins, and a search that would have met a cycle, a too-deep node or too
// many nodes before the key answers that error.
class ParentTreeIndex {
 public:
  Result<std::optional<reader::Object>> find(std::int64_t key) const;

 private:
  friend Result<const ParentTreeIndex*> parent_tree_index(const InspectionContext& context);
  std::unordered_map<std::int64_t, reader::Object> entries_;
  // The error that ended the walk, which a search for any key not met
  // before it meets as well.
  std::optional<PdfError> error_;
};

Result<const ParentTreeIndex*> parent_tree_index(const InspectionContext& context);

// What is passed from an element to its kids.
struct StructureTraversalContext {
  std::optional<std::string_view> parent_standard_type;
  std::optional<PdfObjectId> parent_page_id;
  bool parent_has_lang = false;
};

// Fills the structure part of the document-feature summary: the catalog
// tagging facts and `catalog_contains_lang` (always), the catalog /Lang
// findings, the role-map facts and the walk (as the demand asks).
Result<void> inspect_structure(const InspectionContext& context, FeatureDemand demand,
                               DocumentFeatureSummary& summary);

// The walk over /StructTreeRoot /K into `summary` (demand bit 0x0001).
Result<void> inspect_structure_tree(const InspectionContext& context, FeatureDemand demand,
                                    bool catalog_contains_lang, StructureTreeSummary& summary);

}  // namespace vellox
