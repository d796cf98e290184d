#include "vellox_validation/document/page_tree.hpp"

#include <set>

#include "vellox_validation/document/object_resolution.hpp"

namespace vellox {

std::optional<PdfObjectId> PageEntry::object_id() const {
  if (const auto* id = std::get_if<PdfObjectId>(&value_)) return *id;
  return std::nullopt;
}

std::optional<reader::Object> PageEntry::resolve(const reader::Document& document) const {
  if (const auto* id = std::get_if<PdfObjectId>(&value_)) return document.object(*id);
  return std::get<reader::Object>(value_);
}

namespace {

// Depth-first, left to right, with an explicit stack: the depth of the tree
// is file data, so the walk must not recurse on it. Only the current path is
// remembered (a node shared by two branches is visited in both); a kid that
// points back at a node on the path is skipped.
class PageWalker {
 public:
  PageWalker(const reader::Document& document, const SafetyLimits& limits) : document_(document), limits_(limits) {}

  Result<std::vector<PageEntry>> run(const reader::Object& root) {
    if (auto failed = visit(root, 0); !failed) return std::unexpected(failed.error());
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      if (frame.next >= frame.kids.array_size()) {
        if (frame.id) path_.erase(*frame.id);
        stack_.pop_back();
        continue;
      }
      reader::Object kid = frame.kids.array_item(frame.next++);
      std::uint64_t depth = frame.depth + 1;
      if (auto failed = visit(kid, depth); !failed) return std::unexpected(failed.error());
    }
    return std::move(pages_);
  }

 private:
  struct Frame {
    reader::Object kids;
    std::size_t next = 0;
    std::uint64_t depth = 0;
    std::optional<PdfObjectId> id;  // on the path while its kids are walked
  };

  Result<void> visit(const reader::Object& node, std::uint64_t depth) {
    if (depth >= limits_.max_reference_depth) {
      return std::unexpected(PdfError::reference_depth(limits_.max_reference_depth));
    }
    ++node_count_;
    if (node_count_ > limits_.max_object_count) {
      return std::unexpected(PdfError::too_many_objects(node_count_, limits_.max_object_count));
    }
    std::optional<PdfObjectId> id;
    reader::Object dictionary = node;
    if (node.is_reference()) {
      id = node.reference_id();
      if (path_.contains(*id)) return {};
      if (limits_.max_reference_depth == 0) return std::unexpected(PdfError::reference_depth(0));
      // The walk reads each node once: parse it afresh rather than have the
      // reader keep every page dictionary of a large document.
      auto found = document_.transient_object(*id);
      if (!found) return {};
      dictionary = std::move(*found);
    }
    if (!dictionary.is_dictionary()) return {};
    auto type = dictionary.get("Type");
    if (type && type->is_name("Page")) {
      pages_.push_back(id ? PageEntry::indirect(*id) : PageEntry::direct(dictionary));
      return {};
    }
    if (!type || !type->is_name("Pages")) {
      return std::unexpected(PdfError::unexpected_object("page tree node has a missing or unrecognized /Type"));
    }
    auto kids = dictionary.get("Kids");
    if (!kids) return {};
    auto resolved_kids = resolve_optional(&document_, *kids, limits_.max_reference_depth);
    if (!resolved_kids) return std::unexpected(resolved_kids.error());
    if (!resolved_kids->has_value() || !(*resolved_kids)->is_array()) return {};
    if (id) path_.insert(*id);
    stack_.push_back(Frame{std::move(**resolved_kids), 0, depth, id});
    return {};
  }

  const reader::Document& document_;
  const SafetyLimits& limits_;
  std::vector<Frame> stack_;
  std::set<PdfObjectId> path_;
  std::vector<PageEntry> pages_;
  std::uint64_t node_count_ = 0;
};

}  // namespace

Result<std::vector<PageEntry>> collect_pages(const reader::Document& document, const reader::Object& catalog,
                                             const SafetyLimits& limits) {
  auto pages = catalog.get("Pages");
  if (!pages) return std::vector<PageEntry>();
  return PageWalker(document, limits).run(*pages);
}

}  // namespace vellox
