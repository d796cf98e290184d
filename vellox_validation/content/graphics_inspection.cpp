// The graphics-state inspection: the ExtGStates and XObjects the content
// used, the pages' transparency groups, and every ExtGState and halftone of
// the document.

#include <charconv>
#include <set>

#include "vellox_validation/content/graphics.hpp"
#include "vellox_validation/content/object_survey.hpp"
#include "vellox_validation/core/format.hpp"
#include "vellox_validation/core/text.hpp"
#include "vellox_validation/document/object_resolution.hpp"

namespace vellox::graphics {

namespace {

// Exact, case-sensitive match against the four intents; any other name in /RI or an image's
// /Intent is reported.
bool is_standard_rendering_intent(std::string_view intent) {
  return intent == "Perceptual" || intent == "Saturation" || intent == "RelativeColorimetric" ||
         intent == "AbsoluteColorimetric";
}

// The blend modes of ISO 32000-1 Tables 136 and 137; Compatible is the
// PDF 1.4 name for Normal.
bool is_pdf_blend_mode(std::string_view mode) {
  constexpr std::string_view modes[] = {"Normal",     "Compatible", "Multiply",   "Screen",     "Overlay",
                                        "Darken",     "Lighten",    "ColorDodge", "ColorBurn",  "HardLight",
                                        "SoftLight",  "Difference", "Exclusion",  "Hue",        "Saturation",
                                        "Color",      "Luminosity"};
  // A linear scan over seventeen names, with an exact, case-sensitive comparison.
  for (std::string_view known : modes) {
    if (mode == known) return true;
  }
  return false;
}

// Halftone types 1 and 5, and the threshold-array forms 6, 10 and 16 of a
// stream halftone (ISO 32000-1 10.5.5).
bool is_permitted_halftone_type(std::int64_t type) {
  return type == 1 || type == 5 || type == 6 || type == 10 || type == 16;
}

// The number as written: an integer as such, a real in its shortest form.
std::string number_text(const reader::Object& value) {
  // Integers print without a decimal point, so /CA 0 reads "0"; reals use to_chars' shortest
  // round-trip form, e.g. 0.5 stays "0.5".
  if (value.is_integer()) return std::to_string(value.integer_value());
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.number_value());
  // If the 32-byte buffer cannot hold the number, the text falls back to "?".
  if (ec != std::errc()) return "?";
  return std::string(buffer, end);
}

// Collects a GraphicsSummary over the steps that inspect() calls in a fixed order. The halftone
// sets persist across those steps, so the walk over every ExtGState skips halftones that a used
// ExtGState already examined. Each step stops at the first resolution error.
class Inspector {
 public:
  // depth_ is the reference-depth limit handed to every resolution this class makes.
  explicit Inspector(const InspectionContext& context)
      : context_(context), document_(&context.document()), depth_(context.limits.max_reference_depth) {}

  // Cannot fail; it returns Result only so it shares the signature of the other steps in
  // inspect()'s list. There is one finding per distinct intent name, with no object id because the
  // content gives none.
  Result<void> inspect_invalid_rendering_intents(const ContentExecutionSummary& content) {
    for (const auto& [intent, where] : content.invalid_rendering_intents) {
      summary_.rendering_intents.push_back(
          {format("content in {} uses rendering intent /{}", where, utf8_lossy(intent)), std::nullopt});
    }
    return {};
  }

  // content.extgstates holds one entry per `gs` operator, and `seen` drops repeats of the same
  // resource. Values that are neither dictionaries nor streams are skipped, but a resolution error
  // ends the whole inspection.
  Result<void> inspect_used_extgstates(const ContentExecutionSummary& content) {
    std::set<ResourceKey> seen;
    for (const content_support::ExtGStateUse& use : content.extgstates) {
      if (!seen.insert(use.key).second) continue;
      auto dictionary = dictionary_of(use.dictionary);
      if (!dictionary) return std::unexpected(dictionary.error());
      if (!*dictionary) continue;
      // The id comes from the resource key and is attached to every finding for this ExtGState.
      const std::optional<PdfObjectId> id = use.key.object_id();
      if (auto done = inspect_extgstate(**dictionary, id); !done) return done;
      if (auto done = inspect_extgstate_halftone(**dictionary, id); !done) return done;
    }
    return {};
  }

  // content.xobjects is already keyed by resource, so each XObject is judged once however often it
  // was reached.
  Result<void> inspect_invoked_xobjects(const ContentExecutionSummary& content) {
    for (const auto& [key, use] : content.xobjects) {
      auto dictionary = dictionary_of(use.object);
      if (!dictionary) return std::unexpected(dictionary.error());
      if (!*dictionary) continue;
      const std::optional<PdfObjectId> id = key.object_id();
      // The presence of /SMask counts whatever its value.
      if (contains_key(**dictionary, "SMask")) {
        summary_.xobject_soft_masks.push_back({"invoked XObject dictionary contains /SMask", id});
      }
      auto subtype = resolved_name(document_, depth_, **dictionary, "Subtype");
      if (!subtype) return std::unexpected(subtype.error());
      // Forms, and anything used as an annotation appearance, have their /Group checked. Images
      // have their /Intent checked only when painted, used as an alternate or used as a soft mask,
      // so an image reached only as an explicit mask is not checked.
      if (*subtype == "Form" || use.appearance) {
        if (auto done = inspect_group(**dictionary, "invoked Form", id); !done) return done;
      }
      if (*subtype == "Image" && (use.painted || use.alternate || use.soft_mask)) {
        if (auto done = inspect_rendering_intent(**dictionary, "invoked image", id); !done) return done;
      }
    }
    return {};
  }

  Result<void> inspect_pages(const ContentExecutionSummary& content) {
    const auto& pages = context_.pages();
    if (!pages) return {};
    // The 1-based position matches pages_with_transparency. It is counted before any skip, so a
    // page that fails to resolve still takes its number.
    std::uint32_t number = 0;
    for (const PageEntry& page : *pages) {
      ++number;
      auto dictionary = page.resolve(*document_);
      // Pages that do not resolve to a dictionary are passed over silently rather than failing the
      // run.
      if (!dictionary || !dictionary->is_dictionary()) continue;
      const std::optional<PdfObjectId> id = page.object_id();
      // Every page's /Group is checked for a transparency group, but the /CS test runs only for
      // pages where the executor saw transparency.
      if (auto done = inspect_group(*dictionary, "page", id); !done) return done;
      if (!content.pages_with_transparency.contains(number)) continue;
      auto has_cs = page_has_group_cs(*dictionary);
      if (!has_cs) return std::unexpected(has_cs.error());
      if (!*has_cs) {
        summary_.pages_with_transparency_missing_cs.push_back(
            {"page contains transparency without a /Group /CS blending colour space", id});
      }
    }
    return {};
  }

  // Unused resources count too: every ExtGState of the file is checked for
  // /HTP, and its halftone like a used one.
  Result<void> inspect_all_halftones_and_extgstates() {
    // The survey supplies the run's ExtGState dictionaries with their ids, used or not.
    auto survey = object_survey::of_run(context_);
    if (!survey) return std::unexpected(survey.error());
    for (const SurveyedObject& extgstate : (*survey)->extgstates) {
      if (contains_key(extgstate.value, "HTP")) {
        summary_.extgstate_htp.push_back({"an ExtGState dictionary contains /HTP", extgstate.id});
      }
      if (auto done = inspect_extgstate_halftone(extgstate.value, extgstate.id); !done) return done;
    }
    return {};
  }

  // Moves the summary out; call it once, after all steps.
  GraphicsSummary take() { return std::move(summary_); }

 private:
  // Every lookup goes through this so it shares the document and the depth limit.
  Result<std::optional<reader::Object>> resolved(const reader::Object& value) {
    return resolve_optional(document_, value, depth_);
  }

  Result<std::optional<reader::Object>> entry(const reader::Object& dictionary, std::string_view key) {
    auto value = dictionary.get(key);
    // A missing key yields an empty optional, not an error.
    if (!value) return std::optional<reader::Object>();
    return resolved(*value);
  }

  // The dictionary of a dictionary or stream value, resolved.
  Result<std::optional<reader::Object>> dictionary_of(const reader::Object& value) {
    auto object = resolved(value);
    // Errors and absent values pass through unchanged; otherwise dictionary_based takes the
    // dictionary of a dictionary or stream.
    if (!object || !*object) return object;
    return dictionary_based(**object);
  }

  // The graphics-state parameters that PDF/A restricts (ISO 19005-1 6.2.8,
  // 6.4; ISO 19005-2 6.2.5, 6.2.10).
  Result<void> inspect_extgstate(const reader::Object& d, std::optional<PdfObjectId> id) {
    // /HTP and /TR count by presence alone; /TR2 is accepted as null or /Default, and /SMask as
    // null or /None.
    if (contains_key(d, "HTP")) summary_.extgstate_htp.push_back({"a used ExtGState dictionary contains /HTP", id});
    if (contains_key(d, "TR")) summary_.transfer_functions.push_back({"used ExtGState dictionary contains /TR", id});
    auto tr2 = entry(d, "TR2");
    if (!tr2) return std::unexpected(tr2.error());
    if (*tr2 && !(*tr2)->is_null() && !(*tr2)->is_name("Default")) {
      summary_.transfer_functions_2.push_back({"used ExtGState dictionary has /TR2 other than /Default", id});
    }
    auto soft_mask = entry(d, "SMask");
    if (!soft_mask) return std::unexpected(soft_mask.error());
    if (*soft_mask && !(*soft_mask)->is_null() && !(*soft_mask)->is_name("None")) {
      summary_.extgstate_soft_masks.push_back({"used ExtGState dictionary has /SMask other than /None", id});
    }
    if (auto done = inspect_blend_mode(d, id); !done) return done;
    if (auto done = inspect_alpha(d, "CA", "stroke", summary_.stroke_alpha, id); !done) return done;
    if (auto done = inspect_alpha(d, "ca", "fill", summary_.fill_alpha, id); !done) return done;
    // The rendering intent is checked last, with the same routine that judges images.
    return inspect_rendering_intent(d, "used ExtGState", id);
  }

  // /BM is a name or, in PDF 1.4, an array of names of which a viewer uses
  // the first it knows: each one is judged.
  Result<void> inspect_blend_mode(const reader::Object& d, std::optional<PdfObjectId> id) {
    auto mode = entry(d, "BM");
    if (!mode) return std::unexpected(mode.error());
    if (!*mode) return {};
    // Non-name values are ignored. One name can land in both lists: /Multiply goes only to
    // blend_modes, an unknown /Foo goes to both, and /Normal goes to neither.
    auto judge = [&](const reader::Object& name) {
      if (!name.is_name()) return;
      const std::string text = name.name();
      if (text != "Normal" && text != "Compatible") {
        summary_.blend_modes.push_back(
            {format("used ExtGState dictionary has /BM /{} outside PDF/A-1's allowed set", utf8_lossy(text)), id});
      }
      if (!is_pdf_blend_mode(text)) {
        summary_.blend_modes_pdfa2.push_back(
            {format("used ExtGState dictionary has unsupported blend mode /{}", utf8_lossy(text)), id});
      }
    };
    if (!(*mode)->is_array()) {
      judge(**mode);
      return {};
    }
    const std::size_t size = (*mode)->array_size();
    for (std::size_t i = 0; i < size; ++i) {
      // Each array element is resolved on its own; an element that resolves to nothing is skipped.
      auto element = resolved((*mode)->array_item(i));
      if (!element) return std::unexpected(element.error());
      if (*element) judge(**element);
    }
    return {};
  }

  Result<void> inspect_alpha(const reader::Object& d, std::string_view key, std::string_view side,
                             std::vector<RuleFailure>& findings, std::optional<PdfObjectId> id) {
    auto alpha = entry(d, key);
    if (!alpha) return std::unexpected(alpha.error());
    // A value of another kind is treated as absent.
    if (!*alpha || !(*alpha)->is_number() || (*alpha)->number_value() == 1.0) return {};
    findings.push_back(
        {format("used ExtGState dictionary has {} alpha {} instead of 1", side, number_text(**alpha)), id});
    return {};
  }

  // The rendering intents of ISO 32000-1 8.6.5.8; an image's /Intent plays
  // the part of an ExtGState's /RI.
  Result<void> inspect_rendering_intent(const reader::Object& d, std::string_view where,
                                        std::optional<PdfObjectId> id) {
    // /RI wins whenever the key is present, even if its value is not a name; otherwise /Intent is
    // read. An absent intent passes.
    auto intent = resolved_name(document_, depth_, d, d.get("RI") ? "RI" : "Intent");
    if (!intent) return std::unexpected(intent.error());
    if (!*intent || is_standard_rendering_intent(**intent)) return {};
    summary_.rendering_intents.push_back(
        {format("{} uses rendering intent /{}", where, utf8_lossy(**intent)), id});
    return {};
  }

  Result<void> inspect_extgstate_halftone(const reader::Object& d, std::optional<PdfObjectId> extgstate_id) {
    auto value = d.get("HT");
    if (!value) return {};
    // An indirect halftone is tracked by its own object id, and a direct one by the id of the
    // ExtGState that holds it.
    std::optional<PdfObjectId> id = value->is_reference() ? std::optional(value->reference_id()) : std::nullopt;
    // A halftone is examined once, whether reached from a used ExtGState or
    // from the walk over every ExtGState.
    if (id ? !inspected_halftones_.insert(*id).second
           : (extgstate_id && !direct_halftone_owners_.insert(*extgstate_id).second)) {
      return {};
    }
    auto halftone = dictionary_of(*value);
    if (!halftone) return std::unexpected(halftone.error());
    if (!*halftone) return {};
    // The top-level call passes no colorant, so the halftone is judged as a root halftone.
    return inspect_halftone_dictionary(**halftone, std::nullopt, id);
  }

  // A halftone, or with `colorant` one component of a type 5 halftone
  // (ISO 32000-1 10.5.5.6). Components are not descended into: a type 5
  // halftone cannot nest another, and a component naming its own halftone
  // would otherwise loop.
  Result<void> inspect_halftone_dictionary(const reader::Object& halftone, const std::optional<std::string>& colorant,
                                           std::optional<PdfObjectId> id) {
    // A missing /HalftoneType produces no type finding.
    auto type = resolved_integer(document_, depth_, halftone, "HalftoneType");
    if (!type) return std::unexpected(type.error());
    if (*type && !is_permitted_halftone_type(**type)) {
      summary_.halftone_types.push_back(
          {format("a halftone dictionary has /HalftoneType {} instead of 1 or 5", **type), id});
    }
    if (contains_key(halftone, "HalftoneName")) {
      summary_.halftone_names.push_back({"a halftone dictionary contains /HalftoneName", id});
    }
    if (auto done = inspect_halftone_transfer_function(halftone, colorant, id); !done) return done;
    // Only a root halftone of type 5 descends into its components; components, with a colorant
    // set, stop here.
    if (colorant || *type != 5) return {};

    // Every other key is taken as a colorant name, and values that are neither dictionaries nor
    // streams are skipped.
    for (const auto& [key, value] : halftone.entries()) {
      if (key == "Type" || key == "HalftoneType" || key == "HalftoneName" || key == "TransferFunction") continue;
      auto component = dictionary_of(value);
      if (!component) return std::unexpected(component.error());
      if (!*component) continue;
      std::optional<PdfObjectId> component_id =
          value.is_reference() ? std::optional(value.reference_id()) : std::nullopt;
      if (auto done = inspect_halftone_dictionary(**component, key, component_id); !done) return done;
    }
    return {};
  }

  // A transfer function belongs only to the components of a type 5 halftone
  // for colorants other than the process ones (ISO 19005-2 6.2.5); the
  // Default component and a halftone of its own take none.
  Result<void> inspect_halftone_transfer_function(const reader::Object& halftone,
                                                  const std::optional<std::string>& colorant,
                                                  std::optional<PdfObjectId> id) {
    auto present = has_non_null_entry(document_, depth_, halftone, "TransferFunction");
    if (!present) return std::unexpected(present.error());
    // For example, a /Spot1 component must have /TransferFunction, while /Cyan, /Default and a
    // root halftone must not; a finding arises only when presence differs from this.
    bool required = false;
    if (colorant && *colorant != "Default" && *colorant != "Cyan" && *colorant != "Magenta" &&
        *colorant != "Yellow" && *colorant != "Black") {
      required = true;
    }
    if (*present == required) return {};
    // Gives "a /Spot1 halftone ..." for a component or "a root halftone ..." otherwise.
    const std::string which = colorant ? " /" + utf8_lossy(*colorant) : std::string(" root");
    summary_.halftone_transfer_functions.push_back(
        {format("a{} halftone has an invalid /TransferFunction entry", which), id});
    return {};
  }

  Result<void> inspect_group(const reader::Object& d, std::string_view label, std::optional<PdfObjectId> id) {
    auto group = entry(d, "Group");
    if (!group) return std::unexpected(group.error());
    // A /Group that is absent or not a dictionary is not reported.
    if (!*group || !(*group)->is_dictionary()) return {};
    auto subtype = resolved_name(document_, depth_, **group, "S");
    if (!subtype) return std::unexpected(subtype.error());
    if (*subtype == "Transparency") {
      summary_.transparency_groups.push_back({format("{} contains a transparency group", label), id});
    }
    return {};
  }

  // A page with transparency names the colour space its objects are blended
  // in, unless the output intent supplies one (ISO 19005-2 6.2.10).
  Result<bool> page_has_group_cs(const reader::Object& page) {
    auto group = entry(page, "Group");
    if (!group) return std::unexpected(group.error());
    if (!*group || !(*group)->is_dictionary()) return false;
    auto subtype = resolved_name(document_, depth_, **group, "S");
    if (!subtype) return std::unexpected(subtype.error());
    // Only a transparency group counts, and /CS is tested for presence alone, not for its value.
    return *subtype == "Transparency" && contains_key(**group, "CS");
  }

  const InspectionContext& context_;
  const reader::Document* document_;
  std::uint64_t depth_;
  std::set<PdfObjectId> inspected_halftones_;
  std::set<PdfObjectId> direct_halftone_owners_;
  GraphicsSummary summary_;
};

}  // namespace

Result<GraphicsSummary> inspect(const InspectionContext& context, const ContentExecutionSummary& content) {
  // Only the PDF/A rules read this summary.
  if (!context.profile.is_pdfa()) return GraphicsSummary{};
  Inspector inspector(context);
  // The steps run in this order, and each takes the content summary; any error aborts and discards
  // what was collected so far.
  for (auto step : {&Inspector::inspect_invalid_rendering_intents, &Inspector::inspect_used_extgstates,
                    &Inspector::inspect_invoked_xobjects, &Inspector::inspect_pages}) {
    if (auto done = (inspector.*step)(content); !done) return std::unexpected(done.error());
  }
  // Runs last so that halftones already examined through used ExtGStates are skipped in this walk.
  if (auto done = inspector.inspect_all_halftones_and_extgstates(); !done) return std::unexpected(done.error());
  return inspector.take();
}

}  // namespace vellox::graphics
