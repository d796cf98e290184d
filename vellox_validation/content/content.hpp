#pragma once
// Content stream execution: what the page and form content streams select and show.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/model/inspection_context.hpp"
#include "vellox_validation/core/object_id.hpp"
#include "vellox_validation/document/object_resolution.hpp"
#include "vellox_validation/reader/reader.hpp"
#include "vellox_validation/core/findings.hpp"

namespace vellox {

namespace content_support {

// One colour-space selection and where it happened.
struct SelectedColorSpace {
  reader::Object value;  // as written or resolved
  std::string context;
};

// The font in force after `Tf`: the resource as found, where it was found,
// and its identity.
struct SelectedFont {
  ResourceKey key = ResourceKey::direct({});
  reader::Object object;
  std::string description;
};

// One `gs` operator: the resource and a copy of its dictionary.
struct ExtGStateUse {
  ResourceKey key = ResourceKey::direct({});
  reader::Object dictionary;
};

// How an XObject was reached; the values are stable.
enum class XObjectUseKind : std::uint8_t { Painted = 0, Appearance = 1, Alternate = 2, ExplicitMask = 3, SoftMask = 4 };

// One distinct XObject resource. Several ways of reaching it can hold at once.
struct XObjectUse {
  ResourceKey key = ResourceKey::direct({});
  reader::Object object;
  bool painted = false;
  bool alternate = false;
  bool explicit_mask = false;
  bool soft_mask = false;
  bool appearance = false;
  std::size_t occurrences = 0;
};

// An indirect form XObject: how often it was invoked, and whether marked
// content with an MCID ran while it was on the form stack.
struct FormXObjectUse {
  std::size_t references = 0;
  bool contains_mcid = false;

  friend bool operator==(const FormXObjectUse&, const FormXObjectUse&) = default;
};

// The bytes of one text-showing operator and the marked content around it.
struct FontTextRun {
  std::string shown_bytes;
  bool actual_text_present = false;
  std::optional<PdfObjectId> page_object_id;
  std::optional<std::int64_t> marked_content_id;

  friend bool operator==(const FontTextRun&, const FontTextRun&) = default;
};

// One distinct font resource, in order of first use.
struct FontUse {
  ResourceKey key = ResourceKey::direct({});
  reader::Object object;
  std::string description;
  std::int64_t rendering_mode = 0;  // at the first use
  std::string shown_bytes;          // everything shown outside rendering mode 3
  std::vector<FontTextRun> text_runs;
};

// One open marked-content section (BMC/BDC).
struct MarkedContent {
  std::optional<std::int64_t> mcid;
  bool actual_text_present = false;
  bool lang_present = false;
  bool is_artifact = false;
  bool is_tagged_content = false;

  friend bool operator==(const MarkedContent&, const MarkedContent&) = default;
};

}  // namespace content_support

struct ContentExecutionSummary {
  std::vector<content_support::SelectedColorSpace> selected_color_spaces;
  std::vector<content_support::ExtGStateUse> extgstates;
  std::vector<content_support::FontUse> fonts;
  // At most one finding per stream execution: the first `q` that reaches
  // the depth.
  std::vector<RuleFailure> excessive_graphics_state_nesting;
  // Implementation limits inside content streams. These and the PDF/UA
  // tagging and language lists can be fed by every operator, so they are
  // kept as tallies.
  FindingTally out_of_range_integers;
  FindingTally out_of_range_reals;
  FindingTally underflow_reals_pdfa_2;
  FindingTally overlong_names;
  FindingTally overlong_strings;
  FindingTally overlong_strings_pdfa_2;
  // Invalid /Lang in marked-content property lists, by the three checks of
  // the language-tag room.
  std::vector<RuleFailure> language_failures;
  std::vector<RuleFailure> language_failures_pdfa23;
  std::vector<RuleFailure> language_failures_pdfua1;
  FindingTally text_language_failures;
  FindingTally span_actual_text_language_failures;
  FindingTally span_alt_text_language_failures;
  FindingTally span_expansion_text_language_failures;
  FindingTally artifacts_inside_tagged_content;
  FindingTally tagged_content_inside_artifacts;
  FindingTally untagged_content;
  std::vector<RuleFailure> inherited_resources;
  FindingTally icc_cmyk_overprint;
  // The context of the first inline image with that property.
  std::optional<std::string> inline_image_lzw_context;
  std::optional<std::string> inline_image_invalid_filter_context;
  std::optional<std::string> inline_image_interpolate_context;
  std::uint64_t decoded_content_bytes = 0;
  std::map<ResourceKey, content_support::XObjectUse> xobjects;
  std::map<PdfObjectId, content_support::FormXObjectUse> form_xobjects;
  // Intent name / operator -> the context of its first use.
  std::map<std::string, std::string> invalid_rendering_intents;
  std::map<std::string, std::string> undefined_operators;
  std::set<std::uint32_t> pages_with_transparency;  // 1-based
  bool has_annotations = false;
  bool has_widget_annotations = false;
  bool has_page_or_annotation_actions = false;
  bool has_odd_hex_string = false;
  bool has_non_hex_character = false;
  // Something was painted with the initial DeviceGray of a side whose colour
  // space was never selected.
  bool uses_default_gray = false;
};

namespace content_support {

// (page, MCID) pairs whose structure element provides a language.
using TaggedTextLanguage = std::set<std::pair<PdfObjectId, std::int64_t>>;

// Executes every page's content, with the forms, patterns, Type 3 glyph
// procedures and annotation appearances it reaches. Errors: the decode
// limits, the form-invocation limit, the reference depth (nesting of
// /Contents arrays, `q`, marked content and the execution stack of forms,
// patterns, glyphs and images) and object-resolution errors.
Result<ContentExecutionSummary> inspect(const InspectionContext& context,
                                        const TaggedTextLanguage& tagged_text_language);

}  // namespace content_support

}  // namespace vellox
