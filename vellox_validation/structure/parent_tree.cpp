/*
 * Flattens the number tree under the catalog's /StructTreeRoot /ParentTree into a map from integer
 * key to the value stored with it, left unresolved. build walks the tree depth first with an
 * explicit stack of Frames. It stores a node's /Nums pairs when the node is entered and then steps
 * through its /Kids, and try_emplace keeps the first pair met for a key. A bound hit during the
 * walk is stored in error_ rather than returned, so find still answers keys met before it. of_run
 * builds the index once per run.
 */
#include "vellox_validation/structure/parent_tree.hpp"

#include <set>
#include <vector>

#include "vellox_validation/document/object_resolution.hpp"

namespace vellox {

namespace {

// The dictionary `value` resolves to, if any.
Result<std::optional<reader::Object>> resolved_dictionary(const reader::Document& document,
                                                          const reader::Object& value, std::uint64_t max_depth) {
  // An empty optional when `value` resolves to null; otherwise whatever dictionary_based makes of
  // the resolved object.
  auto resolved = resolve_optional(&document, value, max_depth);
  if (!resolved) return std::unexpected(resolved.error());
  if (!resolved->has_value()) return std::optional<reader::Object>();
  return dictionary_based(**resolved);
}

Result<std::optional<reader::Object>> resolved_entry_dictionary(const reader::Document& document,
                                                                const reader::Object& dictionary,
                                                                std::string_view key, std::uint64_t max_depth) {
  auto value = dictionary.get(key);
  if (!value) return std::optional<reader::Object>();
  return resolved_dictionary(document, *value, max_depth);
}

// One entered node. `next_kid` is the index of the next kid to visit, and `depth` counts levels
// below the tree root at 0. `id` is set only when the node was reached through a reference.
struct Frame {
  reader::Object kids;  // the node's resolved /Kids array, or null
  std::size_t next_kid = 0;
  std::uint64_t depth = 0;
  std::optional<PdfObjectId> id;
};

}  // namespace

ParentTreeIndex ParentTreeIndex::build(const reader::Document& document, const std::optional<reader::Object>& catalog,
                                       const SafetyLimits& limits) {
  ParentTreeIndex index;
  const std::uint64_t max_depth = limits.max_reference_depth;
  auto fail = [&](PdfError error) {
    index.error_ = std::move(error);
    return std::move(index);
  };
  // A missing catalog, root or ParentTree gives an empty index with no error.
  if (!catalog) return index;
  auto root = resolved_entry_dictionary(document, *catalog, "StructTreeRoot", max_depth);
  if (!root) return fail(root.error());
  if (!*root) return index;
  auto tree_value = (*root)->get("ParentTree");
  if (!tree_value) return index;
  auto tree = resolved_dictionary(document, *tree_value, max_depth);
  if (!tree) return fail(tree.error());
  if (!*tree) return index;

  std::uint64_t steps = 0;
  std::set<PdfObjectId> on_path;   // references of the nodes above the current one
  std::set<PdfObjectId> finished;  // shared subtrees: their first hits are already in
  std::vector<Frame> stack;

  // Records one node's pairs and pushes it; an error ends the walk.
  auto enter = [&](const reader::Object& node, std::uint64_t depth, std::optional<PdfObjectId> id)
      -> std::optional<PdfError> {
    // Depth is checked before the node counts. Every entered node, the root included, adds one to
    // `steps`.
    if (depth > max_depth) return PdfError::reference_depth(max_depth);
    ++steps;
    if (steps > limits.max_object_count) return PdfError::too_many_objects(steps, limits.max_object_count);
    if (auto nums_value = node.get("Nums")) {
      auto nums = resolve_optional(&document, *nums_value, max_depth);
      if (!nums) return nums.error();
      if (nums->has_value() && (*nums)->is_array()) {
        const std::size_t size = (*nums)->array_size();
        // Pairs are read two at a time. A trailing key without a value is dropped, and a pair with
        // a non-integer key is skipped. For example, [1 a 1 b 2] stores a for key 1 and nothing
        // for 2.
        for (std::size_t i = 0; i + 1 < size; i += 2) {
          reader::Object key = (*nums)->array_item(i);
          if (!key.is_integer()) continue;
          index.entries_.try_emplace(key.integer_value(), (*nums)->array_item(i + 1));
        }
      }
    }
    // A node with no /Kids array keeps a null `kids` and is popped on the next turn of the loop.
    reader::Object kids;
    if (auto kids_value = node.get("Kids")) {
      auto resolved = resolve_optional(&document, *kids_value, max_depth);
      if (!resolved) return resolved.error();
      if (resolved->has_value() && (*resolved)->is_array()) kids = std::move(**resolved);
    }
    if (id) on_path.insert(*id);
    stack.push_back(Frame{std::move(kids), 0, depth, id});
    return std::nullopt;
  };

  if (auto error = enter(**tree, 0, tree_value->is_reference() ? std::optional(tree_value->reference_id())
                                                              : std::nullopt)) {
    return fail(*error);
  }
  while (!stack.empty()) {
    // `frame` refers into `stack`, so it must not be used after enter, whose push_back can move
    // the vector.
    Frame& frame = stack.back();
    if (!frame.kids.is_array() || frame.next_kid >= frame.kids.array_size()) {
      if (frame.id) {
        on_path.erase(*frame.id);
        finished.insert(*frame.id);
      }
      stack.pop_back();
      continue;
    }
    reader::Object kid = frame.kids.array_item(frame.next_kid++);
    const std::uint64_t depth = frame.depth + 1;
    std::optional<PdfObjectId> id;
    if (kid.is_reference()) {
      id = kid.reference_id();
      // A kid that is its own ancestor would make a search run for ever.
      if (on_path.contains(*id)) return fail(PdfError::reference_depth(max_depth));
      // A subtree already walked from another parent holds only keys stored the first time, so it
      // is not entered again.
      if (finished.contains(*id)) continue;
    }
    auto node = resolved_dictionary(document, kid, max_depth);
    if (!node) return fail(node.error());
    // Kids that resolve to null are skipped. Direct kids get no id and so are not tracked for
    // cycles.
    if (!*node) continue;
    if (auto error = enter(**node, depth, id)) return fail(*error);
  }
  return index;
}

const ParentTreeIndex& ParentTreeIndex::of_run(const InspectionContext& context) {
  return context.run.indexes.get_or_build<ParentTreeIndex>([&] {
    std::optional<reader::Object> catalog;
    if (context.catalog()) catalog = context.catalog()->dictionary;
    return build(context.document(), catalog, context.limits);
  });
}

Result<std::optional<reader::Object>> ParentTreeIndex::find(std::int64_t key) const {
  auto found = entries_.find(key);
  if (found != entries_.end()) return std::optional<reader::Object>(found->second);
  if (error_) return std::unexpected(*error_);
  return std::optional<reader::Object>();
}

}  // namespace vellox
