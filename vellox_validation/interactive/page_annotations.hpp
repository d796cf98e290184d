#pragma once
// What the annotation, form and action inspectors share: the walk over every
// page's annotations, the annotation's structure element and its standard
// type, and the geometry tests.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/findings.hpp"
#include "vellox_validation/model/inspection_context.hpp"
#include "vellox_validation/reader/reader.hpp"

namespace vellox::annotations {

// One annotation met by the walk.
struct PageAnnotation {
  std::size_t page_number = 0;  // one-based
  std::size_t index = 0;        // zero-based position in the page's /Annots
  std::optional<PdfObjectId> object_id;  // when the /Annots entry is a reference
  const reader::Object& page;
  const reader::Object& annotation;
};

using AnnotationVisitor = std::function<Result<void>(const PageAnnotation&)>;

// Every dictionary of every page's /Annots array, in page order. An entry
// given by reference is visited at its first occurrence only (`inspected`
// is the caller's set for the whole walk). Only resolution bounds stop it.
Result<void> for_each_page_annotation(const InspectionContext& context, std::set<PdfObjectId>& inspected,
                                      const AnnotationVisitor& visit);

// "annotation {} on page {} {detail}".
RuleFailure annotation_failure(const PageAnnotation& annotation, std::string_view detail);

// The structure element whose /ParentTree entry is the annotation's integer
// /StructParent (ISO 32000-1 14.7.4.4), when it resolves to a dictionary.
Result<std::optional<reader::Object>> annotation_structure_element(const InspectionContext& context,
                                                                  const reader::Object& annotation);

// The element's /S when it is Form, Link or Annot, or reaches one of them
// through the role map; nothing otherwise.
Result<std::optional<std::string>> annotation_struct_parent_standard_type(const InspectionContext& context,
                                                                          const std::optional<reader::Object>& element);

// The annotation's /Rect sticks out of the page's crop box (or media box).
Result<bool> annotation_is_outside_crop_box(const InspectionContext& context, const reader::Object& page,
                                    const reader::Object& annotation);

// /Rect encloses no area: both extents within single-precision rounding of
// zero. Annotations and widgets use this one test.
Result<bool> zero_annotation_rect(const InspectionContext& context, const reader::Object& annotation);

// An array of exactly four numbers, as doubles.
std::optional<std::array<double, 4>> rectangle(const reader::Object& value);

}  // namespace vellox::annotations
