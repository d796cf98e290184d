#pragma once
// Colour spaces, ICC profiles and output intents.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vellox_validation/content/content.hpp"
#include "vellox_validation/core/error.hpp"
#include "vellox_validation/model/inspection_context.hpp"
#include "vellox_validation/model/pdf_document.hpp"
#include "vellox_validation/core/findings.hpp"

namespace vellox {

enum class DeviceColorSpace : std::uint8_t { Gray = 0, Rgb = 1, Cmyk = 2 };

// A finding about an ICC profile carries the profile stream's object when the
// ICCBased array refers to it indirectly; direct profiles are reported under
// the "direct profile" label.
struct IccBasedSummary {
  std::vector<RuleFailure> failures;         // PDF/A-1 profile findings, one per profile
  std::vector<RuleFailure> failures_pdfa2;   // PDF/A-2/3 profile findings, one per profile
  std::vector<RuleFailure> component_failures;  // decode and /N findings, one per profile
  std::vector<RuleFailure> invalid_devicen_components;        // more than 8 colorants
  std::vector<RuleFailure> invalid_devicen_components_pdfa2;  // more than 32 colorants
  std::vector<RuleFailure> invalid_devicen_colorants;
  std::vector<RuleFailure> inconsistent_separations;
  // The context of the first use of each device colour space.
  std::optional<std::string> device_gray_context;
  std::optional<std::string> device_rgb_context;
  std::optional<std::string> device_cmyk_context;

  friend bool operator==(const IccBasedSummary&, const IccBasedSummary&) = default;
};

namespace icc_based {

// Every colour space the content selected (with the spaces it is built on
// and its ICC profile, each examined once), every DeviceN space and every
// Separation of the document. Errors: the ICC decode limit, ReferenceDepth.
Result<IccBasedSummary> inspect(const InspectionContext& context, const ContentExecutionSummary& content);

// Cyan, Magenta, Yellow and Black: the colorants of DeviceCMYK.
bool is_process_colorant(std::string_view name);


// The data colour space (four characters, such as "RGB ") of the PDF/A
// output intent that decides the document's output colour: the last
// GTS_PDFA1/2/3 intent with a stream destination profile. Absent when there
// is none or its profile header could not be read.
std::optional<std::string> pdfa_output_color_space(const OutputIntentsSummary& output_intents);

// OUTPUTINTENT, OUTPUTINTENT-IDENTITY and, for PDF/A-2/3, OUTPUTINTENT-PROFILE-REF.
void validate_output_intents(ValidationProfile profile, const PdfDocument& document, ValidationFailures& failures);

// DEVICE-RGB, DEVICE-CMYK and DEVICE-GRAY against the output colour space.
void validate_device_color_spaces(const std::optional<std::string>& output_color_space,
                                  const IccBasedSummary& summary, ValidationFailures& failures);

}  // namespace icc_based

}  // namespace vellox
