/*
 * Maps structure type names to the standard types of ISO 32000-1, resolves /RoleMap chains once
 * per run in RoleMapIndex, and flattens the /ParentTree in parent_tree_index. TreeWalk takes
 * structure elements depth first in /K order from an explicit stack. It passes each element's
 * parent standard type, inherited /Lang and page to inspect_structure_element and records
 * marked-content identifiers under a /Lang. inspect_structure gathers the catalog's MarkInfo,
 * /Lang and language findings, runs inspect_structure_tree and moves the findings into the
 * document summary. Both indexes are cached in context.run.indexes.
 */
#include "vellox_validation/structure/structure_tree.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "vellox_validation/document/language_check.hpp"
#include "vellox_validation/document/object_resolution.hpp"
#include "vellox_validation/metadata/language.hpp"
#include "vellox_validation/structure/structure_walk.hpp"

namespace vellox {

namespace {

// ISO 32000-1, 14.8.4, in byte order for binary search.
constexpr auto standard_types = [] {
  // The array size must match the count of names. std::sort runs at compile time here, and the
  // binary search in standard_structure_type relies on that order.
  std::array<std::string_view, 49> names = {
      "Document", "Part",  "Art",   "Sect",  "Div",   "BlockQuote", "Caption", "TOC",   "TOCI",      "Index",
      "NonStruct", "Private", "P",   "H",     "H1",    "H2",         "H3",      "H4",    "H5",        "H6",
      "L",        "LI",    "Lbl",   "LBody", "Table", "TR",         "TH",      "TD",    "THead",     "TBody",
      "TFoot",    "Span",  "Quote", "Note",  "Reference", "BibEntry", "Code",  "Link",  "Annot",     "Ruby",
      "RB",       "RT",    "RP",    "Warichu", "WT",  "WP",         "Figure",  "Formula", "Form"};
  std::sort(names.begin(), names.end());
  return names;
}();

// Packs a reference into one key: the object number shifted left 16 bits, ORed with the
// generation. For example, object 12, generation 0 gives 786432. Keys stay distinct while
// generations stay below 65536.
std::uint64_t visit_key(PdfObjectId id) { return (std::uint64_t{id.object_number} << 16) | id.generation; }

Result<std::optional<reader::Object>> resolved_entry(const reader::Document* document, std::uint64_t max_depth,
                                                     const reader::Object& dictionary, std::string_view key) {
  auto value = dictionary.get(key);
  if (!value) return std::optional<reader::Object>();
  return resolve_walked_optional(document, *value, max_depth);
}

// The catalog's StructTreeRoot when it resolves to a dictionary.
Result<std::optional<reader::Object>> struct_tree_root(const InspectionContext& context) {
  // A missing catalog, a missing entry or a root that is not a dictionary all give an empty
  // optional; only a resolution failure is an error.
  const auto& catalog = context.catalog();
  if (!catalog) return std::optional<reader::Object>();
  auto root = resolved_entry(&context.document(), context.limits.max_reference_depth, catalog->dictionary,
                             "StructTreeRoot");
  if (!root) return std::unexpected(root.error());
  if (!root->has_value() || !(*root)->is_dictionary()) return std::optional<reader::Object>();
  return root;
}

}  // namespace

// The returned view points into the static table, so it outlives `name`. Role-mapped names go
// through RoleMapIndex instead.
std::optional<std::string_view> standard_structure_type(std::string_view name) {
  auto found = std::lower_bound(standard_types.begin(), standard_types.end(), name);
  if (found == standard_types.end() || *found != name) return std::nullopt;
  return *found;
}

bool is_standard_structure_type(std::string_view name) { return standard_structure_type(name).has_value(); }

// ------------------------------------------------------------ role map

RoleMapIndex::RoleMapIndex(std::map<std::string, std::string> mappings, std::uint64_t max_steps)
    : max_steps_(max_steps) {
  summary_.mappings = std::move(mappings);
  const auto& map = summary_.mappings;
  // A standard type mapped to a different name counts as a remap; /P mapped to /P does not.
  for (const auto& [key, value] : map) {
    if (is_standard_structure_type(key) && key != value) summary_.has_standard_remap = true;
  }

  // Number every name that occurs, keys first (in key order), then values.
  constexpr std::uint32_t none = UINT32_MAX;
  std::unordered_map<std::string_view, std::uint32_t> numbers;
  std::vector<std::string_view> names;
  auto number_of = [&](std::string_view name) {
    auto [found, inserted] = numbers.try_emplace(name, static_cast<std::uint32_t>(names.size()));
    if (inserted) names.push_back(name);
    return found->second;
  };
  for (const auto& entry : map) number_of(entry.first);
  const std::size_t key_count = names.size();
  // next[n] is the number of the name that key n maps to; names that are no key keep `none`, which
  // ends a chain. For example, {A: B, B: A, C: P} numbers A 0, B 1, C 2, P 3 and gives next [1, 0,
  // 3, none].
  std::vector<std::uint32_t> next(key_count, none);
  std::size_t slot = 0;
  for (const auto& entry : map) next[slot++] = number_of(entry.second);
  next.resize(names.size(), none);

  // Cycles: walk each chain until it ends or meets a name already settled;
  // meeting a name of the same walk closes a cycle whose length is the
  // distance back to it. Every name is entered once.
  std::vector<std::uint32_t> walk_of(names.size(), 0);
  std::vector<std::uint64_t> position(names.size(), 0);
  // Walk numbers start at 1 because 0 in walk_of marks a name not yet walked.
  std::uint32_t walk_number = 0;
  // With max_steps 0 no cycle is looked for at all.
  for (std::uint32_t start = 0; start < key_count && max_steps > 0; ++start) {
    if (walk_of[start] != 0) continue;
    ++walk_number;
    std::uint64_t length = 0;
    std::uint32_t current = start;
    // Tracing {A: B, B: A, C: P}: the walk from A sets A to position 0 and B to 1, then meets A in
    // the same walk, a cycle of length 2 - 0 = 2. The walk from C passes P and reaches `none`, so
    // it finds no cycle. A cycle longer than max_steps is not reported.
    while (current != none && walk_of[current] == 0) {
      walk_of[current] = walk_number;
      position[current] = length++;
      current = next[current];
    }
    // A chain from a key on the cycle meets its own start after as many
    // steps as the cycle is long.
    if (current != none && walk_of[current] == walk_number && length - position[current] <= max_steps) {
      summary_.has_cycle = true;
    }
  }

  // Standard types: each name is resolved once, from the resolution of the
  // name it maps to.
  enum : std::uint8_t { unseen, on_path, done };
  // `state` marks names already resolved or lying on the chain now followed; `path` holds that
  // chain's non-standard names in order.
  std::vector<std::uint8_t> state(names.size(), unseen);
  std::vector<Resolution> resolved(names.size());
  std::vector<std::uint32_t> path;
  for (std::uint32_t start = 0; start < key_count; ++start) {
    path.clear();
    Resolution base;
    std::uint32_t current = start;
    while (true) {
      // A standard name ends the chain with 0 steps and is never put on the path. A standard key
      // is therefore not followed through the RoleMap even when remapped, and its entry in
      // `resolved` stays default.
      if (auto standard = standard_structure_type(names[current])) {
        base = Resolution{standard, 0};
        break;
      }
      if (state[current] == done) {
        base = resolved[current];
        break;
      }
      if (state[current] == on_path) break;  // a cycle of non-standard names
      state[current] = on_path;
      path.push_back(current);
      if (next[current] == none) break;
      current = next[current];
    }
    // Names are settled from the end of the chain back, each one step further than the next. For
    // X: Y, Y: P, Y gets P in 1 step and X in 2. A chain that met a cycle or a name that is no key
    // leaves `base` empty for all.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      if (base.standard_type) ++base.steps;
      resolved[*it] = base;
      state[*it] = done;
    }
  }
  for (std::uint32_t key = 0; key < key_count; ++key) resolutions_.emplace(names[key], resolved[key]);
}

std::optional<std::string_view> RoleMapIndex::resolved_standard_type(std::string_view name) const {
  // A limit of 0 gives no type for any name, even a standard one.
  if (max_steps_ == 0) return std::nullopt;
  if (auto standard = standard_structure_type(name)) return standard;
  auto found = resolutions_.find(name);
  // A chain longer than the limit counts as unmapped. With max_steps 2, X: Y, Y: Z, Z: P takes 3
  // steps and gives nothing for X.
  if (found == resolutions_.end() || found->second.steps > max_steps_) return std::nullopt;
  return found->second.standard_type;
}

// Returns the run's cached index or builds it from the /RoleMap of the structure tree root. Map
// values that do not resolve to a name are dropped. With no root or no RoleMap dictionary, an
// empty map is cached and its flags stay false. A resolution error is returned and nothing is
// cached.
Result<const RoleMapIndex*> role_map_index(const InspectionContext& context) {
  if (const auto* found = context.run.indexes.find<RoleMapIndex>()) return found;
  const reader::Document* document = &context.document();
  const std::uint64_t depth = context.limits.max_reference_depth;
  RoleMapIndex index({}, context.limits.max_object_count);
  auto root = struct_tree_root(context);
  if (!root) return std::unexpected(root.error());
  if (root->has_value()) {
    auto role_map = resolved_entry(document, depth, **root, "RoleMap");
    if (!role_map) return std::unexpected(role_map.error());
    if (role_map->has_value() && (*role_map)->is_dictionary()) {
      std::map<std::string, std::string> mappings;
      for (const auto& [key, value] : (*role_map)->entries()) {
        auto target = resolve_walked_optional(document, value, depth);
        if (!target) return std::unexpected(target.error());
        if (target->has_value() && (*target)->is_name()) mappings.emplace(key, (*target)->name());
      }
      index = RoleMapIndex(std::move(mappings), context.limits.max_object_count);
    }
  }
  return &context.run.indexes.get_or_build<RoleMapIndex>([&] { return std::move(index); });
}

// ------------------------------------------------------------ ParentTree

Result<std::optional<reader::Object>> ParentTreeIndex::find(std::int64_t key) const {
  auto found = entries_.find(key);
  if (found != entries_.end()) return std::optional<reader::Object>(found->second);
  if (error_) return std::unexpected(*error_);
  return std::optional<reader::Object>();
}

// Builds the key index from the StructTreeRoot's /ParentTree and caches it in the run. A cycle,
// too deep a tree or too many nodes stops the walk and is kept in error_ with the keys found so
// far. A resolution error is returned instead, and nothing is cached.
Result<const ParentTreeIndex*> parent_tree_index(const InspectionContext& context) {
  if (const auto* found = context.run.indexes.find<ParentTreeIndex>()) return found;
  const reader::Document* document = &context.document();
  const SafetyLimits& limits = context.limits;
  ParentTreeIndex index;
  auto root = struct_tree_root(context);
  if (!root) return std::unexpected(root.error());
  std::optional<reader::Object> tree;
  if (root->has_value()) {
    auto value = resolved_entry(document, limits.max_reference_depth, **root, "ParentTree");
    if (!value) return std::unexpected(value.error());
    if (value->has_value() && (*value)->is_dictionary()) tree = std::move(**value);
  }
  // Depth first in file order, /Nums before /Kids. A kid met again on its
  // own path is a cycle; one met again from another parent holds no key
  // that was not found the first time, so it is entered once.
  struct Frame {
    reader::Object node;  // as written in /Kids (possibly a reference)
    std::uint64_t depth = 0;
    // When set, the frame is a marker whose pop takes that object off the current path.
    std::optional<PdfObjectId> leaving;
  };
  std::vector<Frame> stack;
  // The tree root is pushed resolved, so its own reference is never in `seen`.
  if (tree) stack.push_back(Frame{*tree, 0, {}});
  std::unordered_map<std::uint64_t, bool> seen;  // true while on the current path
  std::uint64_t steps = 0;
  while (!stack.empty()) {
    Frame frame = std::move(stack.back());
    stack.pop_back();
    if (frame.leaving) {
      seen[visit_key(*frame.leaving)] = false;
      continue;
    }
    if (frame.node.is_reference()) {
      const PdfObjectId id = frame.node.reference_id();
      // On the first visit of a reference, it is marked as on the path and its leaving marker goes
      // under its kids, so the marker pops after the whole subtree.
      auto [found, inserted] = seen.try_emplace(visit_key(id), true);
      if (!inserted) {
        // false means the subtree was finished from another parent and is skipped; true means the
        // kid is its own ancestor.
        if (!found->second) continue;
        index.error_ = PdfError::reference_depth(limits.max_reference_depth);
        break;
      }
      stack.push_back(Frame{{}, 0, id});
    }
    if (frame.depth > limits.max_reference_depth) {
      index.error_ = PdfError::reference_depth(limits.max_reference_depth);
      break;
    }
    // Every node that gets past these checks counts as a step, even one that does not resolve to a
    // dictionary.
    if (++steps > limits.max_object_count) {
      index.error_ = PdfError::too_many_objects(steps, limits.max_object_count);
      break;
    }
    auto node = resolve_walked_optional(document, frame.node, limits.max_reference_depth);
    if (!node) return std::unexpected(node.error());
    if (!node->has_value() || !(*node)->is_dictionary()) continue;
    auto nums = resolved_entry(document, limits.max_reference_depth, **node, "Nums");
    if (!nums) return std::unexpected(nums.error());
    if (nums->has_value() && (*nums)->is_array()) {
      const std::size_t count = (*nums)->array_size();
      // A trailing key is dropped, non-integer keys are skipped, and try_emplace keeps the first
      // value met for a key.
      for (std::size_t i = 0; i + 1 < count; i += 2) {
        auto key = (*nums)->array_item(i);
        if (key.is_integer()) index.entries_.try_emplace(key.integer_value(), (*nums)->array_item(i + 1));
      }
    }
    auto kids = resolved_entry(document, limits.max_reference_depth, **node, "Kids");
    if (!kids) return std::unexpected(kids.error());
    if (!kids->has_value() || !(*kids)->is_array()) continue;
    // Kids are pushed last first so they pop in file order.
    for (std::size_t i = (*kids)->array_size(); i > 0; --i) {
      stack.push_back(Frame{(*kids)->array_item(i - 1), frame.depth + 1, {}});
    }
  }
  return &context.run.indexes.get_or_build<ParentTreeIndex>([&] { return std::move(index); });
}

// ------------------------------------------------------------ the walk

namespace {

using structure_walk::StructureWalk;

// Only a /Pg written as a reference gives a page; a direct dictionary or any other value gives
// none.
std::optional<PdfObjectId> page_reference(const reader::Object& dictionary) {
  auto page = dictionary.get("Pg");
  if (!page || !page->is_reference()) return std::nullopt;
  return page->reference_id();
}

// One pending item: a /K value as written, with its depth and the context its parent element
// passes down. When `leaving` is set, the frame is instead a marker whose pop ends that object's
// time on the current path.
struct Frame {
  reader::Object kid;
  std::uint64_t depth = 0;
  StructureTraversalContext context;
  // Set on the marker that closes an indirect object's subtree.
  std::optional<PdfObjectId> leaving;
};

class TreeWalk {
 public:
  explicit TreeWalk(StructureWalk& walk) : walk_(walk) {}

  // The root's own reference is marked as on the path and never cleared, so a /K that leads back
  // to the root is a cycle. The root's /K starts at depth 0 with a default context.
  Result<void> run(const reader::Object& kids, std::optional<PdfObjectId> root_id) {
    if (root_id) seen_.emplace(visit_key(*root_id), true);
    stack_.push_back(Frame{kids, 0, {}, {}});
    while (!stack_.empty()) {
      Frame frame = std::move(stack_.back());
      stack_.pop_back();
      if (auto step = visit(frame); !step) return step;
    }
    return {};
  }

 private:
  const SafetyLimits& limits() const { return walk_.limits; }

  // Marks an indirect object as entered; the marker pushed here pops once
  // its subtree is done. An object reached again from another parent is
  // not walked twice (it is the same element); one met again inside its
  // own subtree is a cycle.
  void enter(std::optional<PdfObjectId> id) {
    // Direct arrays and dictionaries have no id and are not tracked, so only references can close
    // a cycle.
    if (!id) return;
    seen_[visit_key(*id)] = true;
    stack_.push_back(Frame{{}, 0, {}, id});
  }

  Result<void> visit(const Frame& frame) {
    if (frame.leaving) {
      seen_[visit_key(*frame.leaving)] = false;
      return {};
    }
    // Depth grows with every /K level and every array level, and both are limited by
    // max_reference_depth.
    if (frame.depth > limits().max_reference_depth) {
      return std::unexpected(PdfError::reference_depth(limits().max_reference_depth));
    }
    std::optional<PdfObjectId> id;
    if (frame.kid.is_reference()) {
      id = frame.kid.reference_id();
      auto found = seen_.find(visit_key(*id));
      // true means the object is still on the path, a cycle reported as a depth error. false means
      // it was already walked or is not a structure element, so it is skipped.
      if (found != seen_.end()) {
        if (found->second) return std::unexpected(PdfError::reference_depth(limits().max_reference_depth));
        return {};
      }
    }
    auto resolved = resolve_walked_optional(walk_.document, frame.kid, limits().max_reference_depth);
    if (!resolved) return std::unexpected(resolved.error());
    if (!resolved->has_value()) return {};
    const reader::Object& kid = **resolved;
    if (kid.is_array()) {
      enter(id);
      // Marked-content identifiers and other plain values end here: only
      // what can hold structure takes a place on the stack.
      for (std::size_t i = kid.array_size(); i > 0; --i) {
        reader::Object item = kid.array_item(i - 1);
        if (!item.is_reference() && !item.is_array() && !item.is_dictionary()) continue;
        // Items keep the frame's context, so an array between an element and its kids changes
        // neither the parent type, the /Lang nor the page.
        stack_.push_back(Frame{std::move(item), frame.depth + 1, frame.context, {}});
      }
      return {};
    }
    if (!kid.is_dictionary()) return {};
    // An MCR is recorded with the context its parent passed down, before the /S test, since MCR
    // dictionaries have no /S.
    if (frame.context.parent_has_lang) {
      if (auto recorded = record_marked_content_reference(kid, frame.context); !recorded) return recorded;
    }
    auto name = structure_walk::structure_type_name(walk_, kid);
    if (!name) return std::unexpected(name.error());
    if (!name->has_value()) {
      // A marked-content or object reference, or a dictionary that is no
      // structure element: nothing below it is walked.
      if (id) seen_[visit_key(*id)] = false;
      return {};
    }
    return element(kid, id, **name, frame);
  }

  Result<void> element(const reader::Object& element, std::optional<PdfObjectId> id, const std::string& raw_type,
                       const Frame& frame) {
    enter(id);
    // Only structure elements count: a book with millions of marked-content
    // identifiers is not a large tree.
    if (++elements_ > limits().max_object_count) {
      return std::unexpected(PdfError::too_many_objects(elements_, limits().max_object_count));
    }
    std::optional<std::string_view> type;
    // Without the structure_elements demand no standard type is worked out, so children also see
    // no parent type.
    if (walk_.demand.contains(FeatureDemand::structure_elements)) type = walk_.standard_type(raw_type);
    auto checked = structure_walk::inspect_structure_element(walk_, element, id, raw_type, type, frame.context);
    if (!checked) return checked;

    StructureTraversalContext context;
    context.parent_standard_type = type;
    context.parent_has_lang = frame.context.parent_has_lang || contains_key(element, "Lang");
    context.parent_page_id = page_reference(element);
    // A child inherits the nearest ancestor's /Pg when it has none of its own.
    if (!context.parent_page_id) context.parent_page_id = frame.context.parent_page_id;
    if (context.parent_has_lang && context.parent_page_id) {
      // Marked-content identifiers written directly in /K are recorded here; MCR dictionaries
      // among the kids are recorded when visit reaches them.
      if (auto recorded = record_identifiers(element, *context.parent_page_id); !recorded) return recorded;
    }
    if (auto kids = element.get("K")) stack_.push_back(Frame{*kids, frame.depth + 1, context, {}});
    return {};
  }

  // Marked content whose structure element carries or inherits /Lang has
  // that language (ISO 32000-1, 14.9.2): the content executor accepts text
  // in these sequences.
  Result<void> record_identifiers(const reader::Object& element, PdfObjectId page) {
    auto kids = element.get("K");
    if (!kids) return {};
    auto resolved_kids = resolve_walked_optional(walk_.document, *kids, limits().max_reference_depth);
    if (!resolved_kids) return std::unexpected(resolved_kids.error());
    if (!resolved_kids->has_value()) return {};
    const reader::Object& value = **resolved_kids;
    // Only items that resolve to integers are recorded, as (page, identifier) pairs. Dictionaries
    // and other values are left to visit.
    auto record = [&](const reader::Object& item) -> Result<void> {
      auto resolved = resolve_walked_optional(walk_.document, item, limits().max_reference_depth);
      if (!resolved) return std::unexpected(resolved.error());
      if (resolved->has_value() && (*resolved)->is_integer()) {
        walk_.summary.tagged_text_language.emplace(page, (*resolved)->integer_value());
      }
      return {};
    };
    if (!value.is_array()) return record(value);
    for (std::size_t i = 0; i < value.array_size(); ++i) {
      if (auto recorded = record(value.array_item(i)); !recorded) return recorded;
    }
    return {};
  }

  Result<void> record_marked_content_reference(const reader::Object& reference,
                                               const StructureTraversalContext& context) {
    auto type = reference.get("Type");
    if (!type || !type->is_name("MCR")) return {};
    std::optional<PdfObjectId> page = page_reference(reference);
    if (!page) page = context.parent_page_id;
    if (!page) return {};
    auto identifier = resolved_integer(walk_.document, limits().max_reference_depth, reference, "MCID");
    if (!identifier) return std::unexpected(identifier.error());
    if (*identifier) walk_.summary.tagged_text_language.emplace(*page, **identifier);
    return {};
  }

  StructureWalk& walk_;
  std::vector<Frame> stack_;
  // Every indirect array and element entered in this run; true while it is
  // on the current path.
  std::unordered_map<std::uint64_t, bool> seen_;
  std::uint64_t elements_ = 0;
};

}  // namespace

// Records whether the catalog has a StructTreeRoot key (present), its reference id, and whether it
// resolves to a dictionary (valid). Only with the structure_walk demand are the role map flags
// read and the tree walked.
Result<void> inspect_structure_tree(const InspectionContext& context, FeatureDemand demand,
                                    bool catalog_contains_lang, StructureTreeSummary& summary) {
  const auto& catalog = context.catalog();
  if (!catalog) return {};
  const reader::Document* document = &context.document();
  const std::uint64_t depth = context.limits.max_reference_depth;
  auto entry = catalog->dictionary.get("StructTreeRoot");
  summary.present = contains_key(catalog->dictionary, "StructTreeRoot");
  if (entry && entry->is_reference()) summary.root_object_id = entry->reference_id();
  auto root = struct_tree_root(context);
  if (!root) return std::unexpected(root.error());
  summary.valid = root->has_value();
  if (!demand.contains(FeatureDemand::structure_walk)) return {};

  // The role map index is built even without a valid root; that gives an empty map and false
  // flags.
  auto role_map = role_map_index(context);
  if (!role_map) return std::unexpected(role_map.error());
  summary.role_map_has_cycle = (*role_map)->summary().has_cycle;
  summary.role_map_has_standard_remap = (*role_map)->summary().has_standard_remap;
  if (!root->has_value()) return {};

  // class_map starts empty and is filled below. The walk writes its findings straight into
  // `summary`.
  StructureWalk walk{document, context.limits, demand, **role_map, std::nullopt, catalog_contains_lang, summary};
  auto class_map = resolved_entry(document, depth, **root, "ClassMap");
  if (!class_map) return std::unexpected(class_map.error());
  if (class_map->has_value() && (*class_map)->is_dictionary()) walk.class_map = **class_map;

  if (auto kids = (*root)->get("K")) {
    TreeWalk tree(walk);
    if (auto walked = tree.run(*kids, summary.root_object_id); !walked) return walked;
  }

  // Raw types are checked after the walk; a type counts as unmapped when the role map gives it no
  // standard type.
  summary.has_unmapped_type = std::any_of(summary.structure_types.begin(), summary.structure_types.end(),
                                          [&](const std::string& name) { return !walk.standard_type(name); });
  if (demand.contains(FeatureDemand::structure_elements) && summary.uses_hn) {
    // H elements are reported only when some H1 to H6 heading was also seen anywhere in the tree.
    summary.heading_elements_with_h_in_presence_of_hn = summary.h_heading_elements;
  }
  return {};
}

// Fills the document summary: the catalog id, MarkInfo (its reference id, whether it is a
// dictionary, /Marked and /Suspects), whether the catalog has /Lang, and then the structure
// findings.
Result<void> inspect_structure(const InspectionContext& context, FeatureDemand demand,
                               DocumentFeatureSummary& summary) {
  const auto& catalog = context.catalog();
  if (!catalog) return {};
  const reader::Document* document = &context.document();
  const std::uint64_t depth = context.limits.max_reference_depth;
  const reader::Object& dictionary = catalog->dictionary;
  summary.catalog_id = catalog->object_id;

  auto mark_info_entry = dictionary.get("MarkInfo");
  if (mark_info_entry && mark_info_entry->is_reference()) summary.mark_info_object_id = mark_info_entry->reference_id();
  auto mark_info = resolved_entry(document, depth, dictionary, "MarkInfo");
  if (!mark_info) return std::unexpected(mark_info.error());
  if (mark_info->has_value() && (*mark_info)->is_dictionary()) {
    summary.mark_info_is_dictionary = true;
    auto marked = resolved_bool(document, depth, **mark_info, "Marked");
    if (!marked) return std::unexpected(marked.error());
    summary.marked = *marked;
    auto suspects = resolved_bool(document, depth, **mark_info, "Suspects");
    if (!suspects) return std::unexpected(suspects.error());
    summary.suspects = *suspects;
  }
  // Only the key's presence is recorded here; the tag itself goes through the language checks
  // below.
  summary.catalog_contains_lang = contains_key(dictionary, "Lang");

  StructureTreeSummary tree;
  // The catalog's own /Lang finding comes first in the language lists.
  struct Check {
    std::uint16_t bit;
    language::Grammar grammar;
    std::vector<RuleFailure> StructureFindings::*list;
  };
  // Same table as check_language for elements: the two language_pdfa entries both run under one
  // demand bit.
  const Check checks[] = {
      {FeatureDemand::language_pdfa, language::is_language_tag, &StructureFindings::language_failures},
      {FeatureDemand::language_pdfa, language::is_language_tag_pdfa23, &StructureFindings::language_failures_pdfa23},
      {FeatureDemand::language_pdfua1, language::is_language_tag_pdfua1,
       &StructureFindings::language_failures_pdfua1},
  };
  for (const auto& check : checks) {
    if (!demand.contains(check.bit)) continue;
    auto finding = language::inspect_dictionary_with(document, dictionary, catalog->object_id, "document catalog",
                                                     check.grammar, depth);
    if (!finding) return std::unexpected(finding.error());
    if (*finding) (tree.*check.list).push_back(std::move(**finding));
  }

  if (auto walked = inspect_structure_tree(context, demand, summary.catalog_contains_lang, tree); !walked) {
    return walked;
  }
  // Replaces the StructureFindings part of `summary` with the tree's findings; the other summary
  // fields set above are kept.
  static_cast<StructureFindings&>(summary) = std::move(static_cast<StructureFindings&>(tree));
  summary.struct_tree_root_object_id = tree.root_object_id;
  summary.struct_tree_root_present = tree.present;
  summary.struct_tree_root_valid = tree.valid;
  summary.struct_tree_role_map_has_cycle = tree.role_map_has_cycle;
  summary.struct_tree_has_unmapped_type = tree.has_unmapped_type;
  summary.struct_tree_role_map_has_standard_remap = tree.role_map_has_standard_remap;
  return {};
}

}  // namespace vellox
