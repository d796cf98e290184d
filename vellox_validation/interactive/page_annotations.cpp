/*
 * Walks the annotations of every page and answers the questions the inspectors share about each
 * one: its structure element, reached through /StructParent and the parent tree; that element's
 * standard type, reached through the role map; and whether its /Rect sticks out of the page box or
 * encloses no area. for_each_page_annotation resolves pages and /Annots through the document
 * reader and hands each annotation dictionary to a visitor, and the other functions take that
 * dictionary back. The role map is built once per run in the run's index store and keeps the
 * answers it has computed. Resolution errors travel back as Result errors.
 */
#include "vellox_validation/interactive/page_annotations.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "vellox_validation/core/format.hpp"
#include "vellox_validation/document/object_resolution.hpp"
#include "vellox_validation/structure/structure_tree.hpp"

namespace vellox::annotations {

namespace {

// The StructTreeRoot's /RoleMap, read once per run, with the answers already
// given: whether a name reaches Form, Link or Annot.
struct AnnotationRoleMap {
  // Role names mapped to their targets, copied from the structure inspection's summary;
  // std::less<> lets string_view keys find entries without building a string.
  std::map<std::string, std::string, std::less<>> mappings;
  // Memo of role_mapped_parent_type for each starting name; a stored nullopt records that the name
  // reaches none of the three types.
  std::map<std::string, std::optional<std::string>, std::less<>> answers;
  // Set when the role map index could not be built; each later standard-type lookup in the run
  // returns this error.
  std::optional<PdfError> error;
};

// The role map's mappings as the structure inspection read them.
AnnotationRoleMap read_role_map(const InspectionContext& context) {
  AnnotationRoleMap map;
  // A failure here is kept in the map rather than returned, so it is stored in the run's indexes
  // just as a successful map would be.
  auto index = role_map_index(context);
  if (!index) {
    map.error = index.error();
    return map;
  }
  for (const auto& [key, value] : (*index)->summary().mappings) map.mappings.emplace(key, value);
  return map;
}

bool is_annotation_parent_type(std::string_view name) {
  return name == "Form" || name == "Link" || name == "Annot";
}

// Follows the role map from `name` until Form, Link or Annot; a repeated
// name, a missing mapping or max_object_count steps end it with nothing.
std::optional<std::string> role_mapped_parent_type(const AnnotationRoleMap& map, std::string_view name,
                                                   std::uint64_t max_steps) {
  // The start name counts as met, so a mapping that leads back to it stops the walk. The views
  // point into `name` or into the map's own keys and values, which outlive the loop.
  std::set<std::string_view> met{name};
  std::string_view current = name;
  // max_steps bounds the walk even without a cycle; with A→B and B→Link, the first step gives B
  // and the second gives Link.
  for (std::uint64_t step = 0; step < max_steps; ++step) {
    auto found = map.mappings.find(current);
    if (found == map.mappings.end()) return std::nullopt;
    current = found->second;
    // Only mapped names are tested here; the caller tests the start name itself before calling.
    if (is_annotation_parent_type(current)) return std::string(current);
    if (!met.insert(current).second) return std::nullopt;
  }
  return std::nullopt;
}

// Orders each coordinate pair so that [0],[1] is the lower-left and [2],[3] the upper-right
// corner; [10 50 0 20] becomes [0 20 10 50]. The result is never empty.
std::optional<std::array<double, 4>> normalised(const std::array<double, 4>& r) {
  return std::array<double, 4>{std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]),
                               std::max(r[1], r[3])};
}

// A missing key, a value that resolves to nothing, or a value that is not four numbers all give an
// empty rectangle; only resolution errors are errors.
Result<std::optional<std::array<double, 4>>> resolved_rectangle(const InspectionContext& context,
                                                                const reader::Object& dictionary,
                                                                std::string_view key) {
  auto value = dictionary.get(key);
  if (!value) return std::optional<std::array<double, 4>>();
  auto resolved = resolve_optional(&context.document(), *value, context.limits.max_reference_depth);
  if (!resolved) return std::unexpected(resolved.error());
  if (!resolved->has_value()) return std::optional<std::array<double, 4>>();
  return rectangle(**resolved);
}

}  // namespace

std::optional<std::array<double, 4>> rectangle(const reader::Object& value) {
  // Any other length, or any item that is not a number, gives nothing, so callers treat a
  // malformed /Rect as absent.
  if (!value.is_array() || value.array_size() != 4) return std::nullopt;
  std::array<double, 4> numbers{};
  for (std::size_t i = 0; i < 4; ++i) {
    reader::Object item = value.array_item(i);
    if (!item.is_number()) return std::nullopt;
    numbers[i] = item.number_value();
  }
  return numbers;
}

Result<void> for_each_page_annotation(const InspectionContext& context, std::set<PdfObjectId>& inspected,
                                      const AnnotationVisitor& visit) {
  // Without a page list there is nothing to visit, and that is not an error.
  if (!context.pages()) return {};
  const reader::Document& document = context.document();
  const std::uint64_t depth = context.limits.max_reference_depth;
  std::size_t page_number = 0;
  for (const PageEntry& entry : *context.pages()) {
    // Counted before the skips below, so page numbers stay one-based positions in the page list
    // even when a page fails to resolve.
    ++page_number;
    auto page = entry.resolve(document);
    // Pages that fail to resolve or are not dictionary-based are skipped, whereas a failing
    // /Annots or entry resolution ends the whole walk.
    if (!page) continue;
    auto page_dictionary = dictionary_based(*page);
    if (!page_dictionary) continue;
    auto annots_value = page_dictionary->get("Annots");
    if (!annots_value) continue;
    auto annots = resolve_optional(&document, *annots_value, depth);
    if (!annots) return std::unexpected(annots.error());
    if (!annots->has_value() || !(*annots)->is_array()) continue;
    const reader::Object& array = **annots;
    const std::size_t size = array.array_size();
    for (std::size_t index = 0; index < size; ++index) {
      reader::Object element = array.array_item(index);
      std::optional<PdfObjectId> id;
      // Direct dictionaries have no id and are visited wherever they appear; a reference is
      // recorded before it is resolved, so one that turns out not to be a dictionary is not looked
      // at again on a later page.
      if (element.is_reference()) {
        id = element.reference_id();
        if (!inspected.insert(*id).second) continue;
      }
      auto annotation = resolve_optional(&document, element, depth);
      if (!annotation) return std::unexpected(annotation.error());
      if (!annotation->has_value() || !(*annotation)->is_dictionary()) continue;
      // index is the position in /Annots and also counts entries that were skipped.
      auto visited = visit(PageAnnotation{page_number, index, id, *page_dictionary, **annotation});
      // The visitor's first error ends the walk over all remaining pages.
      if (!visited) return visited;
    }
  }
  return {};
}

RuleFailure annotation_failure(const PageAnnotation& annotation, std::string_view detail) {
  return RuleFailure{format("annotation {} on page {} {}", annotation.index, annotation.page_number, detail),
                     annotation.object_id};
}

Result<std::optional<reader::Object>> annotation_structure_element(const InspectionContext& context,
                                                                  const reader::Object& annotation) {
  const std::uint64_t depth = context.limits.max_reference_depth;
  auto key = resolved_integer(&context.document(), depth, annotation, "StructParent");
  if (!key) return std::unexpected(key.error());
  // When resolved_integer finds no integer there is no element, and the parent tree is not
  // touched.
  if (!*key) return std::optional<reader::Object>();
  auto index = parent_tree_index(context);
  if (!index) return std::unexpected(index.error());
  auto entry = (*index)->find(**key);
  if (!entry) return std::unexpected(entry.error());
  // A key with no entry in the parent tree means no element, not an error.
  if (!*entry) return std::optional<reader::Object>();
  auto element = resolve_optional(&context.document(), **entry, depth);
  if (!element) return std::unexpected(element.error());
  // An entry that is null or not a dictionary also counts as no element.
  if (!element->has_value() || !(*element)->is_dictionary()) return std::optional<reader::Object>();
  return element;
}

Result<std::optional<std::string>> annotation_struct_parent_standard_type(
    const InspectionContext& context, const std::optional<reader::Object>& element) {
  if (!element) return std::optional<std::string>();
  auto type = resolved_name(&context.document(), context.limits.max_reference_depth, *element, "S");
  if (!type) return std::unexpected(type.error());
  if (!*type) return std::optional<std::string>();
  // A standard name is returned without consulting the role map, so an error in the role map
  // cannot affect it.
  if (is_annotation_parent_type(**type)) return type;
  // Built on first use and shared through the run's indexes; later calls get the same map,
  // including the answers stored in it.
  auto& map = context.run.indexes.get_or_build<AnnotationRoleMap>([&] { return read_role_map(context); });
  if (map.error) return std::unexpected(*map.error);
  auto known = map.answers.find(**type);
  if (known != map.answers.end()) return known->second;
  // The step bound is the object count limit. An empty answer is stored as well, so a name that
  // fails is not followed again.
  auto answer = role_mapped_parent_type(map, **type, context.limits.max_object_count);
  map.answers.emplace(**type, answer);
  return answer;
}

Result<bool> annotation_is_outside_crop_box(const InspectionContext& context, const reader::Object& page,
                                            const reader::Object& annotation) {
  auto rect = resolved_rectangle(context, annotation, "Rect");
  if (!rect) return std::unexpected(rect.error());
  // An annotation without a usable /Rect is not reported as outside.
  if (!*rect) return false;
  const reader::Document* document = &context.document();
  const std::uint64_t depth = context.limits.max_reference_depth;
  // The first inherited box that is a rectangle; a malformed crop box gives
  // way to the media box.
  std::optional<std::array<double, 4>> box;
  auto accept_rectangle = [&](const reader::Object& value) {
    auto resolved = resolve_optional(document, value, depth);
    if (!resolved || !resolved->has_value()) return false;
    box = rectangle(**resolved);
    return box.has_value();
  };
  if (!walk_inherited_value(document, page, "CropBox", depth, accept_rectangle) &&
      !walk_inherited_value(document, page, "MediaBox", depth, accept_rectangle)) {
    // With neither box found, the annotation counts as inside.
    return false;
  }
  auto numbers = box;
  // Both rectangles are normalised so reversed corners compare correctly; a Rect of [0 0 620 10]
  // in a box of [0 0 612 792] sticks out because 620 > 612.
  auto a = *normalised(**rect);
  auto b = *normalised(*numbers);
  // Touching an edge is inside.
  return a[2] > b[2] || a[0] < b[0] || a[3] > b[3] || a[1] < b[1];
}

Result<bool> zero_annotation_rect(const InspectionContext& context, const reader::Object& annotation) {
  auto rect = resolved_rectangle(context, annotation, "Rect");
  if (!rect) return std::unexpected(rect.error());
  if (!*rect) return false;
  // Coordinates are compared as the single-precision values a viewer keeps.
  constexpr float tolerance = 1.1920929e-7F;
  const auto& r = **rect;
  // Each coordinate is rounded to float before subtracting, so values that differ only beyond
  // float precision give an extent of zero; 100.0 and 100.000001 become the same float.
  auto extent = [](double a, double b) { return std::fabs(static_cast<float>(a) - static_cast<float>(b)); };
  // Both width and height must be near zero; a line-shaped Rect with one non-zero extent does not
  // count.
  return extent(r[0], r[2]) <= tolerance && extent(r[1], r[3]) <= tolerance;
}

}  // namespace vellox::annotations
