#pragma once
// The state the structure walk shares with the element and table checks
// (a detail header of this room: the walk, the element rules and the table
// rules are its only users).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/limits.hpp"
#include "vellox_validation/core/object_id.hpp"
#include "vellox_validation/reader/reader.hpp"
#include "vellox_validation/structure/document_features.hpp"
#include "vellox_validation/structure/structure_tree.hpp"

namespace vellox::structure_walk {

struct StructureWalk {
  const reader::Document* document = nullptr;
  const SafetyLimits& limits;
  FeatureDemand demand;
  const RoleMapIndex& role_map;
  // The StructTreeRoot's /ClassMap when it resolves to a dictionary.
  std::optional<reader::Object> class_map;
  bool catalog_contains_lang = false;
  StructureTreeSummary& summary;

  std::optional<std::string_view> standard_type(std::string_view raw_type) const {
    return role_map.resolved_standard_type(raw_type);
  }
};

// One structure kid of an element: a dictionary kid with a name /S.
struct StructureKid {
  reader::Object dictionary;
  std::optional<PdfObjectId> object_id;  // when reached through a reference
  std::optional<std::string_view> standard_type;
};

// The items of /K (an array's elements, or the single value), as written.
Result<std::vector<reader::Object>> kid_items(const StructureWalk& walk, const reader::Object& element);

// The kids of `element` that resolve to a dictionary with a name /S, in /K
// order, each with its standard type (absent when it does not resolve).
Result<std::vector<StructureKid>> structure_kids(const StructureWalk& walk, const reader::Object& element);

// The /S name of a dictionary when it resolves to a name.
Result<std::optional<std::string>> structure_type_name(const StructureWalk& walk, const reader::Object& dictionary);

// The attribute dictionaries of an element: the entries of /A (an array or
// a single object) that resolve to dictionaries and, with `with_classes`,
// those the /ClassMap gives for the names in /C.
Result<std::vector<reader::Object>> attribute_dictionaries(const StructureWalk& walk, const reader::Object& element,
                                                           bool with_classes);

// The element checks, in order, for one structure element whose /S is
// `raw_type`; `standard_type` is its resolved type (looked up only where
// the demand asks for element rules).
Result<void> inspect_structure_element(StructureWalk& walk, const reader::Object& element,
                                       std::optional<PdfObjectId> object_id, std::string_view raw_type,
                                       std::optional<std::string_view> standard_type,
                                       const StructureTraversalContext& context);

// The table rules for a `Table` element, appended to the walk's summary.
Result<void> inspect_table(StructureWalk& walk, const reader::Object& table, std::optional<PdfObjectId> object_id);

}  // namespace vellox::structure_walk
