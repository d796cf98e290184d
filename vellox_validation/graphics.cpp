/*
 * Maps graphics-state and content-execution findings onto PDF/A rule ids, while graphics::inspect
 * itself reads nothing and returns an empty summary. validate_graphics picks lists by profile
 * part: some apply to every PDF/A part, some only to PDF/A-1 and some only to later parts. Each
 * chosen list becomes failures through aggregate_failures_with_location, without a location. Three
 * content checks build their failures directly instead.
 */
#include "vellox_validation/graphics.hpp"

#include "vellox_validation/format.hpp"
#include "vellox_validation/validation/collector.hpp"

namespace vellox {

namespace graphics {

Result<GraphicsSummary> inspect(const InspectionContext& context, const ContentExecutionSummary& content) {
  (void)context;
  (void)content;
  return GraphicsSummary{};
}

}  // namespace graphics

// Does nothing for profiles that are not PDF/A; every rule id used carries the PDFA1B prefix,
// whatever the part.
void validate_graphics(ValidationProfile profile, const GraphicsSummary& summary,
                       const ContentExecutionSummary& content, const std::optional<std::string>& output_color_space,
                       ValidationFailures& failures) {
  if (!profile.is_pdfa()) return;
  const bool pdfa_1 = profile.is_pdfa_1();
  // Shorthand so each list and rule id fits one line; all findings go into the same failures
  // collection with no location.
  auto join = [&](const std::vector<RuleFailure>& findings, std::string_view rule_id) {
    aggregate_failures_with_location(findings, rule_id, std::nullopt, failures);
  };

  join(summary.transfer_functions, "PDFA1B-EXTGSTATE-TR-001");
  join(summary.transfer_functions_2, "PDFA1B-EXTGSTATE-TR2-001");
  join(summary.rendering_intents, "PDFA1B-RENDERING-INTENT-001");
  if (pdfa_1) {
    // PDF/A-1 forbids transparency altogether.
    join(summary.extgstate_soft_masks, "PDFA1B-EXTGSTATE-SMASK-001");
    join(summary.xobject_soft_masks, "PDFA1B-XOBJECT-SMASK-001");
    join(summary.transparency_groups, "PDFA1B-TRANSPARENCY-GROUP-001");
  }
  // One rule id serves both parts, but PDF/A-1 reports blend_modes and later parts report
  // blend_modes_pdfa2.
  join(pdfa_1 ? summary.blend_modes : summary.blend_modes_pdfa2, "PDFA1B-EXTGSTATE-BLEND-MODE-001");
  if (pdfa_1) {
    // Constant alpha values are checked only for PDF/A-1.
    join(summary.stroke_alpha, "PDFA1B-EXTGSTATE-STROKE-ALPHA-001");
    join(summary.fill_alpha, "PDFA1B-EXTGSTATE-FILL-ALPHA-001");
  } else {
    // Without an output intent, transparency needs a blending colour space
    // of its own.
    if (!output_color_space) join(summary.pages_with_transparency_missing_cs, "PDFA1B-TRANSPARENCY-GROUP-CS-001");
    // Halftone, ICC CMYK overprint and inherited-resource checks apply only to parts after
    // PDF/A-1.
    join(summary.extgstate_htp, "PDFA1B-EXTGSTATE-HTP-001");
    join(summary.halftone_types, "PDFA1B-HALFTONE-TYPE-001");
    join(summary.halftone_names, "PDFA1B-HALFTONE-NAME-001");
    join(content.icc_cmyk_overprint, "PDFA1B-ICCBased-CMYK-OVERPRINT-001");
    join(content.inherited_resources, "PDFA1B-CONTENT-RESOURCES-001");
    join(summary.halftone_transfer_functions, "PDFA1B-HALFTONE-TRANSFER-FUNCTION-001");
  }

  // All undefined operators make a single failure. Each entry is written as its context, then its
  // name, and entries are joined by semicolons, so entries ("xy", "page 1") and ("zz", "page 2")
  // give "page 1: xy; page 2: zz".
  if (!content.undefined_operators.empty()) {
    std::string listed;
    for (const auto& [operator_name, context] : content.undefined_operators) {
      if (!listed.empty()) listed += "; ";
      listed += format("{}: {}", context, operator_name);
    }
    failures.push(failure("PDFA1B-CONTENT-OPERATOR-001",
                          format("content uses operators not defined by PDF 1.4: {}", listed), std::nullopt,
                          FailureCategory::Conformance));
  }
  // Only one context is held, so this yields at most one failure, naming the context that was
  // recorded.
  if (content.inline_image_lzw_context) {
    failures.push(failure("PDFA1B-INLINE-IMAGE-LZW-001",
                          format("{} declares the forbidden LZW inline-image filter", *content.inline_image_lzw_context),
                          std::nullopt, FailureCategory::Conformance));
  }
  // As with LZW, a single recorded context gives at most one failure.
  if (content.inline_image_interpolate_context) {
    failures.push(failure("PDFA1B-IMAGE-INTERPOLATE-001",
                          format("{} sets the forbidden true inline-image interpolation flag",
                                 *content.inline_image_interpolate_context),
                          std::nullopt, FailureCategory::Conformance));
  }
}

}  // namespace vellox
