#pragma once
// Graphics state and transparency.

#include <optional>
#include <string>
#include <vector>

#include "vellox_validation/content/content.hpp"
#include "vellox_validation/core/error.hpp"
#include "vellox_validation/model/inspection_context.hpp"
#include "vellox_validation/core/findings.hpp"

namespace vellox {

// Findings about used ExtGStates, invoked XObjects, pages and every halftone;
// each carries the dictionary's object when it is indirect.
struct GraphicsSummary {
  std::vector<RuleFailure> transfer_functions;
  std::vector<RuleFailure> transfer_functions_2;
  std::vector<RuleFailure> rendering_intents;
  std::vector<RuleFailure> extgstate_soft_masks;
  std::vector<RuleFailure> xobject_soft_masks;
  std::vector<RuleFailure> transparency_groups;
  std::vector<RuleFailure> pages_with_transparency_missing_cs;
  std::vector<RuleFailure> blend_modes;        // outside PDF/A-1's set
  std::vector<RuleFailure> blend_modes_pdfa2;  // outside the PDF blend modes
  std::vector<RuleFailure> stroke_alpha;
  std::vector<RuleFailure> fill_alpha;
  std::vector<RuleFailure> extgstate_htp;
  std::vector<RuleFailure> halftone_types;
  std::vector<RuleFailure> halftone_names;
  std::vector<RuleFailure> halftone_transfer_functions;

  friend bool operator==(const GraphicsSummary&, const GraphicsSummary&) = default;
};

namespace graphics {

Result<GraphicsSummary> inspect(const InspectionContext& context, const ContentExecutionSummary& content);


// The graphics-state and transparency rules of the PDF/A profiles, together
// with the content executor's operator, resource, overprint and inline-image
// findings. `output_color_space` is the PDF/A output intent's colour space.
void validate_graphics(ValidationProfile profile, const GraphicsSummary& summary,
                       const ContentExecutionSummary& content, const std::optional<std::string>& output_color_space,
                       ValidationFailures& failures);

}  // namespace graphics

}  // namespace vellox
