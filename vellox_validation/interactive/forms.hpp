#pragma once
// AcroForm fields, widgets and XFA.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/findings.hpp"
#include "vellox_validation/model/inspection_context.hpp"
#include "vellox_validation/reader/reader.hpp"

namespace vellox {

struct FormSummary {
  std::vector<RuleFailure> invalid_need_appearances;
  std::vector<RuleFailure> widgets_without_appearances;
  std::vector<RuleFailure> widgets_missing_tu_or_alt;
  std::vector<RuleFailure> widgets_not_nested_in_form;
  std::vector<RuleFailure> tu_language_failures;
  std::vector<RuleFailure> dynamic_xfa_forms;

  friend bool operator==(const FormSummary&, const FormSummary&) = default;
};

namespace forms {

Result<FormSummary> inspect(const InspectionContext& context, InspectionNeed need);

// One field of the AcroForm field tree.
struct FormField {
  const reader::Object& dictionary;
  std::optional<PdfObjectId> object_id;  // when reached through a reference
  const std::string& context;            // "AcroForm field 0 child 1"
  std::uint64_t depth;                   // 0 for the /Fields entries
};
using FieldVisitor = std::function<Result<void>(const FormField&)>;

// Every field of /Fields and their /Kids, depth first and in order. Below
// the top level a dictionary without /T is a bare widget and is skipped with
// what is under it; a field reached again through a reference is visited
// once. Deeper than max_reference_depth is ReferenceDepth; the first error
// (the visitor's included) ends the walk.
Result<void> for_each_form_field(const InspectionContext& context, const reader::Object& acro_form,
                                 const FieldVisitor& visit);

// The XFA entry (a stream, or an array of packet names and streams) holds a
// form whose layout the viewer computes at run time: some dynamicRender
// element reads "required". The config packet decides when there is one.
// A packet that decodes past max_decoded_stream_size is XfaDecodeLimit.
Result<bool> xfa_is_dynamic(const InspectionContext& context, const std::optional<reader::Object>& xfa);
Result<bool> xfa_stream_is_dynamic(const InspectionContext& context, const reader::Object& stream);

// The widget's field (its /Parent when that has /FT, else itself) or a field
// above it has a /TU string of at least one byte.
Result<bool> widget_has_non_empty_tu(const InspectionContext& context, const reader::Object& widget);

// ACROFORM-NEED-APPEARANCES and WIDGET-APPEARANCE (every PDF/A profile).
void validate_forms(const FormSummary& summary, ValidationFailures& failures);

}  // namespace forms

}  // namespace vellox
