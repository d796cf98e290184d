#pragma once
// XObjects and images.

#include <array>
#include <vector>

#include "vellox_validation/content/content.hpp"
#include "vellox_validation/core/error.hpp"
#include "vellox_validation/model/inspection_context.hpp"
#include "vellox_validation/core/findings.hpp"

namespace vellox {

// The JPEG 2000 findings, by the index of `XObjectSummary::jpeg2000_failures`.
enum class Jpeg2000Finding : std::uint8_t { Channels = 0, ColorSpecs = 1, ColorMethod = 2, ColorSpace = 3, BitDepth = 4 };

// Findings about the XObjects the content reached; each carries the XObject's
// object when its resource key is indirect.
struct XObjectSummary {
  std::vector<RuleFailure> image_alternates;
  std::vector<RuleFailure> image_opi;
  std::vector<RuleFailure> image_interpolate;
  std::vector<RuleFailure> image_bits_per_component;        // PDF/A-1 depths
  std::vector<RuleFailure> image_bits_per_component_pdfa2;  // PDF/A-2/3 depths
  std::array<std::vector<RuleFailure>, 5> jpeg2000_failures;  // indexed by Jpeg2000Finding
  std::vector<RuleFailure> mask_bits_per_component;
  std::vector<RuleFailure> form_opi;
  std::vector<RuleFailure> form_postscript;
  std::vector<RuleFailure> form_reference;
  std::vector<RuleFailure> postscript_xobject;

  friend bool operator==(const XObjectSummary&, const XObjectSummary&) = default;
};

namespace xobject {

Result<XObjectSummary> inspect(const InspectionContext& context, const ContentExecutionSummary& content,
                               InspectionNeed need);


// The XObject and image rules of the PDF/A profiles, in reporting order.
void validate_xobjects(ValidationProfile profile, const XObjectSummary& summary, ValidationFailures& failures);

}  // namespace xobject

}  // namespace vellox
