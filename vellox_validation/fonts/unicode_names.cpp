// Names in page resources that are not UTF-8 (ISO 32000-1 7.3.5: a name's
// bytes are read as UTF-8 when it stands for text, as font and colourant
// names do).

#include "vellox_validation/fonts/unicode_names.hpp"

#include <algorithm>
#include <set>

#include "vellox_validation/core/text.hpp"
#include "vellox_validation/document/object_resolution.hpp"
#include "vellox_validation/fonts/font_embedding.hpp"

namespace vellox::unicode_names {

namespace {

// Iterative depth-first walk over resource objects with an explicit stack, so deep nesting uses
// heap space and the depth limit rather than call depth. Findings go straight into the caller's
// summary.
class NameWalk {
 public:
  // Keeps references to limits and summary, so both must outlive the walk.
  NameWalk(const reader::Document* document, const SafetyLimits& limits, UnicodeNameSummary& summary)
      : document_(document), limits_(limits), summary_(summary) {}

  // Everything reachable from `resources`; findings in objects written
  // directly in it belong to `owner`.
  Result<void> walk(const reader::Object& resources, std::optional<PdfObjectId> owner) {
    // The stack is empty between calls, so each call drains only what this resources object
    // reaches; visited_ keeps its contents across calls.
    stack_.push_back(Frame{resources, 0, owner});
    while (!stack_.empty()) {
      Frame frame = std::move(stack_.back());
      stack_.pop_back();
      if (auto step = visit(frame); !step) return step;
    }
    return {};
  }

 private:
  // A pending object, how many pushes below the starting resources it sits, and the indirect
  // object a finding in it is charged to.
  struct Frame {
    reader::Object value;
    std::uint64_t depth = 0;
    std::optional<PdfObjectId> owner;
  };

  Result<void> visit(const Frame& frame) {
    // Depth counts container levels from the resources object, not references. With a limit of 2,
    // the resources are at 0, its /Font dictionary at 1 and a font at 2, but any dictionary, array
    // or reference inside that font sits at 3 and ends the whole inspection with an error.
    if (frame.depth > limits_.max_reference_depth) {
      return std::unexpected(PdfError::reference_depth(limits_.max_reference_depth));
    }
    std::optional<PdfObjectId> owner = frame.owner;
    // Only indirect objects enter visited_. A direct dictionary is walked as often as it is
    // reached, and its findings keep the owner of the nearest enclosing reference.
    if (frame.value.is_reference()) {
      const PdfObjectId id = frame.value.reference_id();
      // A second reference to the same object, from this page or any later one, is skipped, so
      // each indirect object is searched at most once.
      if (!visited_.insert(id).second) return {};
      owner = id;
    }
    auto resolved = resolve_optional(document_, frame.value, limits_.max_reference_depth);
    if (!resolved) return std::unexpected(resolved.error());
    // A reference that resolves to nothing ends this branch without an error.
    if (!*resolved) return {};
    const reader::Object& value = **resolved;
    if (value.is_array()) {
      // Every array is tried as a colour space, wherever it sits, before its items are walked.
      if (auto checked = check_colour_space(value, owner); !checked) return checked;
      // Items are pushed last to first so that item 0 is popped and visited first.
      for (std::size_t i = value.array_size(); i > 0; --i) push(value.array_item(i - 1), frame.depth, owner);
      return {};
    }
    if (!value.is_dictionary_based()) return {};
    // A stream is searched through its dictionary only; its data is not read here.
    const reader::Object dictionary = value.is_stream() ? value.stream_dictionary() : value;
    // Only dictionaries with /Type /Font are tested. A font without /Type is still walked, but its
    // /BaseFont is not checked.
    if (auto type = dictionary.get("Type"); type && type->is_name("Font")) {
      auto base_font = dictionary.get("BaseFont");
      if (base_font && base_font->is_name() && !is_valid_utf8(base_font->name())) {
        summary_.failures.push_back({"a font /BaseFont name is not valid UTF-8", owner});
      }
    }
    // All entries are pushed, /BaseFont included, but push drops bare names.
    for (auto& [key, item] : dictionary.entries()) push(std::move(item), frame.depth, owner);
    return {};
  }

  // Only what can hold a name or lead to one takes a place on the stack.
  void push(reader::Object item, std::uint64_t depth, std::optional<PdfObjectId> owner) {
    if (!item.is_reference() && !item.is_array() && !item.is_dictionary_based()) return;
    stack_.push_back(Frame{std::move(item), depth + 1, owner});
  }

  // [/Separation name ...] and [/DeviceN [names] ...] (ISO 32000-1 8.6.6.4,
  // 8.6.6.5).
  Result<void> check_colour_space(const reader::Object& array, std::optional<PdfObjectId> owner) {
    // A one-item array such as [/Separation] holds no colourant, so nothing is checked.
    if (array.array_size() < 2) return {};
    const reader::Object family = array.array_item(0);
    const bool separation = family.is_name("Separation");
    if (!separation && !family.is_name("DeviceN")) return {};
    // Item 1 may be a reference. A failed resolution aborts the inspection, and a missing target
    // skips the check.
    auto colourants = resolve_optional(document_, array.array_item(1), limits_.max_reference_depth);
    if (!colourants) return std::unexpected(colourants.error());
    if (!*colourants) return {};
    auto invalid = [](const reader::Object& name) { return name.is_name() && !is_valid_utf8(name.name()); };
    if (separation) {
      // For Separation, item 1 is a single name; a value that is not a name is ignored.
      if (invalid(**colourants)) summary_.failures.push_back({"a Separation colourant name is not valid UTF-8", owner});
      return {};
    }
    if (!(*colourants)->is_array()) return {};
    const std::size_t count = (*colourants)->array_size();
    // Each colourant may itself be a reference and is resolved on its own.
    for (std::size_t i = 0; i < count; ++i) {
      auto name = resolve_optional(document_, (*colourants)->array_item(i), limits_.max_reference_depth);
      if (!name) return std::unexpected(name.error());
      if (*name && invalid(**name)) {
        summary_.failures.push_back({"a DeviceN colourant name is not valid UTF-8", owner});
        // One finding per DeviceN array, however many of its colourants are bad.
        break;
      }
    }
    return {};
  }

  const reader::Document* document_;
  const SafetyLimits& limits_;
  UnicodeNameSummary& summary_;
  std::vector<Frame> stack_;
  // One visit per object in the whole document.
  std::set<PdfObjectId> visited_;
};

}  // namespace

Result<UnicodeNameSummary> inspect(const InspectionContext& context, InspectionNeed need) {
  UnicodeNameSummary summary;
  // Returns an empty summary when the need says not to run or there is no page list.
  if (!should_run(need) || !context.pages()) return summary;
  const reader::Document* document = &context.document();
  const SafetyLimits& limits = context.limits;
  NameWalk walk(document, limits, summary);
  // One NameWalk serves every page, so visited_ carries across pages.
  for (const PageEntry& page : *context.pages()) {
    auto dictionary = page.resolve(*document);
    if (!dictionary || !dictionary->is_dictionary()) continue;
    // Resources inherited from a page-tree node (ISO 32000-1 7.7.3.4):
    // what is written directly in that node belongs to the node.
    std::optional<PdfObjectId> owner = page.object_id();
    reader::Object node = *dictionary;
    std::optional<reader::Object> resources = node.get("Resources");
    // Climbs /Parent links until a node with /Resources is found. It gives up after
    // max_reference_depth levels, or at a parent that is not an indirect dictionary, and owner
    // follows each step.
    for (std::uint64_t level = 0; !resources && level < limits.max_reference_depth; ++level) {
      auto parent = node.get("Parent");
      if (!parent || !parent->is_reference()) break;
      owner = parent->reference_id();
      auto resolved = resolve_optional(document, *parent, limits.max_reference_depth);
      if (!resolved) return std::unexpected(resolved.error());
      if (!*resolved || !(*resolved)->is_dictionary()) break;
      node = std::move(**resolved);
      resources = node.get("Resources");
    }
    // A page with no resources anywhere up its chain is skipped without a finding.
    if (!resources) continue;
    // Any error from the walk discards all findings gathered so far.
    if (auto walked = walk.walk(*resources, owner); !walked) return std::unexpected(walked.error());
  }
  font_embedding::sort_findings(summary.failures);
  // After sorting, runs of equal findings collapse to one. For example, a direct /Resources
  // dictionary in a page-tree node is walked again for each inheriting page, and its repeated
  // findings, each owned by the node, become one.
  summary.failures.erase(std::unique(summary.failures.begin(), summary.failures.end()), summary.failures.end());
  return summary;
}

}  // namespace vellox::unicode_names
