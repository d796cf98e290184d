/*
 * Turns the graphics summary and the content executor's findings into PDF/A failures. A profile
 * that is not PDF/A gets nothing. PDF/A-1 adds the transparency and alpha rules, while the later
 * parts add the halftone, blending-colour-space, overprint and inherited-resource rules. Every
 * PDF/A part shares the transfer-function, rendering-intent, blend-mode, operator and inline-image
 * checks.
 */
#include "vellox_validation/content/graphics.hpp"

#include "vellox_validation/core/format.hpp"
#include "vellox_validation/core/findings.hpp"

namespace vellox {

namespace graphics {

void validate_graphics(ValidationProfile profile, const GraphicsSummary& summary,
                       const ContentExecutionSummary& content, const std::optional<std::string>& output_color_space,
                       ValidationFailures& failures) {
  if (!profile.is_pdfa()) return;
  const bool pdfa_1 = profile.is_pdfa_1();

  aggregate_failures(summary.transfer_functions, "PDFA1B-EXTGSTATE-TR-001", failures);
  aggregate_failures(summary.transfer_functions_2, "PDFA1B-EXTGSTATE-TR2-001", failures);
  aggregate_failures(summary.rendering_intents, "PDFA1B-RENDERING-INTENT-001", failures);
  if (pdfa_1) {
    // PDF/A-1 forbids transparency altogether.
    aggregate_failures(summary.extgstate_soft_masks, "PDFA1B-EXTGSTATE-SMASK-001", failures);
    aggregate_failures(summary.xobject_soft_masks, "PDFA1B-XOBJECT-SMASK-001", failures);
    aggregate_failures(summary.transparency_groups, "PDFA1B-TRANSPARENCY-GROUP-001", failures);
  }
  // Both parts report under one rule id and only the source list differs: PDF/A-1 judges against
  // Normal and Compatible, the later parts against the full PDF blend-mode list.
  aggregate_failures(pdfa_1 ? summary.blend_modes : summary.blend_modes_pdfa2, "PDFA1B-EXTGSTATE-BLEND-MODE-001", failures);
  if (pdfa_1) {
    aggregate_failures(summary.stroke_alpha, "PDFA1B-EXTGSTATE-STROKE-ALPHA-001", failures);
    aggregate_failures(summary.fill_alpha, "PDFA1B-EXTGSTATE-FILL-ALPHA-001", failures);
  } else {
    // Without an output intent, transparency needs a blending colour space
    // of its own.
    if (!output_color_space) aggregate_failures(summary.pages_with_transparency_missing_cs, "PDFA1B-TRANSPARENCY-GROUP-CS-001", failures);
    aggregate_failures(summary.extgstate_htp, "PDFA1B-EXTGSTATE-HTP-001", failures);
    aggregate_failures(summary.halftone_types, "PDFA1B-HALFTONE-TYPE-001", failures);
    aggregate_failures(summary.halftone_names, "PDFA1B-HALFTONE-NAME-001", failures);
    aggregate_failures(content.icc_cmyk_overprint, "PDFA1B-ICCBased-CMYK-OVERPRINT-001", failures);
    aggregate_failures(content.inherited_resources, "PDFA1B-CONTENT-RESOURCES-001", failures);
    aggregate_failures(summary.halftone_transfer_functions, "PDFA1B-HALFTONE-TRANSFER-FUNCTION-001", failures);
  }

  if (!content.undefined_operators.empty()) {
    std::string listed;
    // The map yields operators in name order, so the single failure lists them sorted, e.g.
    // context "page 2" and operator "xyz" become "page 2: xyz".
    for (const auto& [operator_name, context] : content.undefined_operators) {
      if (!listed.empty()) listed += "; ";
      listed += format("{}: {}", context, operator_name);
    }
    failures.push(failure("PDFA1B-CONTENT-OPERATOR-001",
                          format("content uses operators not defined by PDF 1.4: {}", listed), std::nullopt,
                          FailureCategory::Conformance));
  }
  // Only one failure per rule is possible here, because the executor keeps just the context of the
  // first inline image with the property.
  if (content.inline_image_lzw_context) {
    failures.push(failure("PDFA1B-INLINE-IMAGE-LZW-001",
                          format("{} declares the forbidden LZW inline-image filter", *content.inline_image_lzw_context),
                          std::nullopt, FailureCategory::Conformance));
  }
  if (content.inline_image_interpolate_context) {
    failures.push(failure("PDFA1B-IMAGE-INTERPOLATE-001",
                          format("{} sets the forbidden true inline-image interpolation flag",
                                 *content.inline_image_interpolate_context),
                          std::nullopt, FailureCategory::Conformance));
  }
}

}  // namespace graphics

}  // namespace vellox
