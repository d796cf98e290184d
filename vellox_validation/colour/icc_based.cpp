/*
 * Turns the output intent summary and the colour-space summary into PDF/A findings.
 * pdfa_output_color_space picks the deciding output intent, and validate_device_color_spaces
 * checks device colour use against that intent's data colour space. validate_output_intents checks
 * the header of each stream destination profile, checks that indirect profiles are shared, and for
 * PDF/A-2/3 checks PDF/X intents for /DestOutputProfileRef. validate_device_color_spaces does no
 * profile check of its own.
 */
#include "vellox_validation/colour/icc_based.hpp"

#include "vellox_validation/core/format.hpp"
#include "vellox_validation/core/text.hpp"

namespace vellox {

namespace icc_based {

namespace {

// An optional text as messages print it: Some("RGB ") or None.
std::string optional_quoted(const std::optional<std::string>& text) {
  return text ? format("Some({})", quoted(*text)) : std::string("None");
}

bool has_stream_destination_profile(const OutputIntentSummary& intent) {
  // Only dictionary intents whose destination profile is a stream count, both for choosing the
  // output colour space and for the header checks.
  return intent.is_dictionary_based && intent.dest_output_profile_is_stream;
}

// The finding text for a destination profile that is not a usable PDF/A
// output profile, or nothing when it is one.
std::optional<std::string> output_profile_problem(ValidationProfile profile, const OutputIntentSummary& intent) {
  if (!intent.dest_output_profile_header) {
    // When there is no header, a recorded decode error message is reported in place of the
    // short-header text.
    if (intent.dest_output_profile_decode_error) return *intent.dest_output_profile_decode_error;
    return std::string("ICC output profile is shorter than the 20-byte header prefix required by this check");
  }
  const IccHeader& header = *intent.dest_output_profile_header;
  // Any PDF/A profile other than PDF/A-1 is held to the PDF/A-2 output intent test.
  bool conforms = profile.is_pdfa_1() ? header.conforms_to_pdfa_1_output_intent()
                                      : header.conforms_to_pdfa_2_output_intent();
  if (conforms) return std::nullopt;
  return format("ICC output profile has class {}, colour space {}, and version {}.{}", quoted(header.device_class),
                quoted(header.color_space), static_cast<unsigned>(header.version_major),
                static_cast<unsigned>(header.version_minor));
}

}  // namespace

std::optional<std::string> pdfa_output_color_space(const OutputIntentsSummary& output_intents) {
  const OutputIntentSummary* deciding = nullptr;
  for (const OutputIntentSummary& intent : output_intents.entries) {
    // A later qualifying intent replaces an earlier one: with a GTS_PDFA1 and then a GTS_PDFA2
    // intent, both with stream profiles, the GTS_PDFA2 intent decides.
    if (!has_stream_destination_profile(intent) || !intent.subtype) continue;
    if (*intent.subtype == "GTS_PDFA1" || *intent.subtype == "GTS_PDFA2" || *intent.subtype == "GTS_PDFA3") {
      deciding = &intent;
    }
  }
  // An unreadable header on the deciding intent leaves the result absent, even when an earlier
  // qualifying intent had a readable one.
  if (deciding == nullptr || !deciding->dest_output_profile_header) return std::nullopt;
  return deciding->dest_output_profile_header->color_space;
}

void validate_output_intents(ValidationProfile profile, const PdfDocument& document, ValidationFailures& failures) {
  if (!profile.is_pdfa()) return;
  const std::vector<OutputIntentSummary>& intents = document.output_intents_summary.entries;

  std::vector<std::string> parts;
  // Ends as the id of the last intent with a problem; it is attached only when exactly one part
  // was collected, so a combined message carries no object.
  std::optional<PdfObjectId> only_object;
  for (const OutputIntentSummary& intent : intents) {
    if (!has_stream_destination_profile(intent)) continue;
    auto problem = output_profile_problem(profile, intent);
    if (!problem) continue;
    only_object = intent.dest_output_profile_id;
    parts.push_back(intent.dest_output_profile_id ? format("{}: {}", *intent.dest_output_profile_id, *problem)
                                                  : format("direct profile: {}", *problem));
  }
  if (!parts.empty()) {
    std::string message;
    for (const std::string& part : parts) {
      if (!message.empty()) message += "; ";
      message += part;
    }
    // Every problem profile goes into this one failure, with the parts joined by "; ".
    failures.push(failure("PDFA1B-OUTPUTINTENT-001", std::move(message),
                          parts.size() == 1 ? only_object : std::nullopt, FailureCategory::Conformance));
  }

  // All PDF/A output intents must share one destination profile (ISO 19005-2 6.2.3).
  std::optional<PdfObjectId> first_profile;
  for (const OutputIntentSummary& intent : intents) {
    // Intents without a profile id, such as direct profiles, take no part in the identity check.
    if (!intent.dest_output_profile_id) continue;
    if (!first_profile) {
      first_profile = intent.dest_output_profile_id;
    } else if (*intent.dest_output_profile_id != *first_profile) {
      failures.push(failure("PDFA1B-OUTPUTINTENT-IDENTITY-001",
                            format("output intents reference different indirect destination profiles: {} and {}",
                                   *first_profile, *intent.dest_output_profile_id),
                            document.catalog_reference, FailureCategory::Conformance));
      // Only the first mismatch with the first profile is reported.
      break;
    }
  }

  if (profile.is_pdfa_2_or_3()) {
    for (const OutputIntentSummary& intent : intents) {
      // Comparing the optional subtype with a literal is false when the subtype is absent.
      if (intent.subtype == "GTS_PDFX" && intent.dest_output_profile_ref_present) {
        failures.push(failure("PDFA1B-OUTPUTINTENT-PROFILE-REF-001",
                              "a PDF/X OutputIntent contains the forbidden /DestOutputProfileRef entry",
                              document.catalog_reference, FailureCategory::Conformance));
        break;
      }
    }
  }
}

void validate_device_color_spaces(const std::optional<std::string>& output_color_space,
                                  const IccBasedSummary& summary, ValidationFailures& failures) {
  const std::string shown = optional_quoted(output_color_space);
  // An absent output colour space is also unequal to "RGB ", so any DeviceRGB use without an RGB
  // output intent fails.
  if (summary.device_rgb_context && output_color_space != "RGB ") {
    failures.push(failure("PDFA1B-DEVICE-RGB-001",
                          format("DeviceRGB is selected in {}, but the PDF/A-1 output colour space is {}",
                                 *summary.device_rgb_context, shown),
                          std::nullopt, FailureCategory::Conformance));
  }
  if (summary.device_cmyk_context && output_color_space != "CMYK") {
    failures.push(failure("PDFA1B-DEVICE-CMYK-001",
                          format("DeviceCMYK is selected in {}, but the PDF/A-1 output colour space is {}",
                                 *summary.device_cmyk_context, shown),
                          std::nullopt, FailureCategory::Conformance));
  }
  // DeviceGray is accepted with any output colour space and fails only when none is defined.
  if (summary.device_gray_context && !output_color_space) {
    failures.push(failure("PDFA1B-DEVICE-GRAY-001",
                          format("DeviceGray is selected in {}, but no PDF/A-1 output colour space is defined",
                                 *summary.device_gray_context),
                          std::nullopt, FailureCategory::Conformance));
  }
}

}  // namespace icc_based

}  // namespace vellox
