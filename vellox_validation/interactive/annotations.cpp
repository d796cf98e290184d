/*
 * Collects annotation findings for the PDF/A and accessibility rules, then turns the relevant
 * lists into rule failures for a given profile. inspect first checks each page's /Tabs, then hands
 * every page annotation to Inspector::inspect_annotation. That method classifies subtype,
 * visibility, flags, opacity, colour and appearance, and appends to the matching AnnotationSummary
 * list. Any resolution error aborts the whole inspection, while a malformed but resolvable value
 * either produces a finding or is skipped. validate_annotations reads only the summary, and for
 * each rule identifier it picks the PDF/A-1 list or the PDF/A-2/3 list.
 */
#include "vellox_validation/interactive/annotations.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <span>

#include "vellox_validation/core/findings.hpp"
#include "vellox_validation/core/format.hpp"
#include "vellox_validation/document/object_resolution.hpp"
#include "vellox_validation/interactive/page_annotations.hpp"

namespace vellox {

namespace annotations {

namespace {

// ISO 19005-1 6.5.2 and ISO 19005-2 6.3.1: the annotation types a PDF/A file
// may contain.
constexpr std::array<std::string_view, 16> pdfa1_subtypes = {
    "Text",      "Link",     "FreeText", "Line",  "Square", "Circle", "Highlight", "Underline",
    "Squiggly",  "StrikeOut", "Stamp",   "Ink",   "Popup",  "Widget", "PrinterMark", "TrapNet"};
// The PDF/A-2/3 list is the PDF/A-1 list plus these six, so the PDF/A-2/3 check tests membership
// in either array.
constexpr std::array<std::string_view, 6> pdfa2_added_subtypes = {"Polygon", "PolyLine", "Caret",
                                                                  "FileAttachment", "Redact", "Watermark"};

// An absent /Subtype is never in the list, so a missing subtype counts as forbidden.
bool in_list(std::span<const std::string_view> list, const std::optional<std::string>& name) {
  return name && std::find(list.begin(), list.end(), *name) != list.end();
}

// Annotation flags (ISO 32000-1 Table 165).
constexpr std::int64_t flag_invisible = 1;
constexpr std::int64_t flag_hidden = 2;
constexpr std::int64_t flag_print = 4;
constexpr std::int64_t flag_no_view = 32;
// Valid flags mean Print is set and Invisible, Hidden and NoView are clear; other bits are masked
// away. For example F 4 passes, F 12 masks to 4 and passes, and F 6 masks to 6 and fails.
constexpr std::int64_t flags_that_matter = flag_invisible | flag_hidden | flag_print | flag_no_view;

// Holds the context and the caller's summary by reference and owns neither, so the summary must
// outlive it; every check appends to that summary.
class Inspector {
 public:
  Inspector(const InspectionContext& context, bool catalog_contains_lang, AnnotationSummary& summary)
      : context_(context), catalog_contains_lang_(catalog_contains_lang), summary_(summary) {}

  // Pages are numbered from one in walk order. The counter advances before any skip, so an
  // unresolvable page still uses up its number. Only pages with a non-empty /Annots array need
  // /Tabs /S. A missing /Tabs, or any other name, is reported against the page entry's object.
  Result<void> pages_tab_order() {
    if (!context_.pages()) return {};
    std::size_t page_number = 0;
    for (const PageEntry& entry : *context_.pages()) {
      ++page_number;
      auto page = entry.resolve(document());
      if (!page) continue;
      auto dictionary = dictionary_based(*page);
      if (!dictionary) continue;
      auto annots_value = dictionary->get("Annots");
      if (!annots_value) continue;
      // Resolution errors stop the inspection. An /Annots that resolves to null or to a non-array
      // is treated as having no annotations.
      auto annots = resolve_optional(&document(), *annots_value, depth());
      if (!annots) return std::unexpected(annots.error());
      if (!annots->has_value() || !(*annots)->is_array() || (*annots)->array_size() == 0) continue;
      // ISO 14289-1 7.18.3: structure order is the tab order.
      auto tabs = resolved_name(&document(), depth(), *dictionary, "Tabs");
      if (!tabs) return std::unexpected(tabs.error());
      if (*tabs == "S") continue;
      summary_.pages_missing_tabs.push_back(
          RuleFailure{format("page {} has annotations but no /Tabs /S entry", page_number), entry.object_id()});
    }
    return {};
  }

  // Checks one annotation in a fixed order. An error from any resolution returns at once, and
  // findings already pushed for this annotation stay in the summary. The appearance check runs
  // last, and its result is the method's result.
  Result<void> inspect_annotation(const PageAnnotation& at) {
    const reader::Object& annotation = at.annotation;
    auto subtype_result = resolved_name(&document(), depth(), annotation, "Subtype");
    if (!subtype_result) return std::unexpected(subtype_result.error());
    const std::optional<std::string>& subtype = *subtype_result;
    auto push = [&](std::vector<RuleFailure>& list, std::string_view detail) {
      list.push_back(annotation_failure(at, detail));
    };
    constexpr std::string_view forbidden_subtype = "has a missing or forbidden /Subtype";
    if (!in_list(pdfa1_subtypes, subtype)) push(summary_.invalid_subtypes, forbidden_subtype);

    auto flags = resolved_integer(&document(), depth(), annotation, "F");
    if (!flags) return std::unexpected(flags.error());
    // The first test is whether /F is present at all; an absent /F is not hidden.
    const bool hidden = *flags && (**flags & flag_hidden) != 0;
    auto outside = annotation_is_outside_crop_box(context_, at.page, annotation);
    if (!outside) return std::unexpected(outside.error());
    // An annotation that is hidden or outside the crop box is not presented, so the structure
    // rules are skipped. The subtype, flag, opacity and appearance rules still apply to it.
    const bool invisible = hidden || *outside;
    if (!invisible) {
      if (auto checked = structure_checks(at, subtype); !checked) return checked;
    }

    if (!in_list(pdfa1_subtypes, subtype) && !in_list(pdfa2_added_subtypes, subtype)) {
      push(summary_.invalid_subtypes_pdfa2, forbidden_subtype);
    }
    auto has_contents = has_non_null_entry(&document(), depth(), annotation, "Contents");
    if (!has_contents) return std::unexpected(has_contents.error());
    // A catalog /Lang covers every annotation, so the structure element's /Lang is only consulted
    // when the catalog has none.
    if (*has_contents && !catalog_contains_lang_) {
      auto has_language = annotation_has_language(annotation);
      if (!has_language) return std::unexpected(has_language.error());
      if (!*has_language) push(summary_.contents_language_failures, "has /Contents without a tagged-structure or catalog /Lang");
    }
    if (auto checked = opacity(at); !checked) return checked;

    constexpr std::string_view flags_detail = "is not printable or is hidden, invisible, or not viewable";
    // A missing /F fails the PDF/A-1 flag rule and, except for Popup, the PDF/A-2/3 presence rule.
    // It is not added to invalid_flags_pdfa2, which covers only flags that are present but wrong.
    if (!*flags) {
      if (subtype != "Popup") push(summary_.missing_flags_pdfa2, "has no required /F annotation flags");
      push(summary_.invalid_flags, flags_detail);
    } else if ((**flags & flags_that_matter) != flag_print) {
      push(summary_.invalid_flags, flags_detail);
      push(summary_.invalid_flags_pdfa2, "has invalid PDF/A-2/3 annotation flags");
    }

    // /IC is only looked up when /C is not an array; either one yields a single colour_uses entry.
    auto colour = contains_array(annotation, "C");
    if (!colour) return std::unexpected(colour.error());
    bool uses_colour = *colour;
    if (!uses_colour) {
      auto interior = contains_array(annotation, "IC");
      if (!interior) return std::unexpected(interior.error());
      uses_colour = *interior;
    }
    if (uses_colour) push(summary_.color_uses, "contains /C or /IC");
    return appearance(at, subtype);
  }

 private:
  const reader::Document& document() const { return context_.document(); }
  std::uint64_t depth() const { return context_.limits.max_reference_depth; }

  // ISO 14289-1 7.18: annotations belong to the logical structure with a
  // text alternative; links sit in Link elements.
  Result<void> structure_checks(const PageAnnotation& at, const std::optional<std::string>& subtype) {
    const reader::Object& annotation = at.annotation;
    auto push = [&](std::vector<RuleFailure>& list, std::string_view detail) {
      list.push_back(annotation_failure(at, detail));
    };
    if (subtype == "PrinterMark") {
      auto element = annotation_structure_element(context_, annotation);
      if (!element) return std::unexpected(element.error());
      if (*element) {
        push(summary_.printer_mark_annotations,
             "is a visible, in-crop-box PrinterMark annotation included in logical structure");
      }
      return {};
    }
    if (subtype == "Link") {
      auto element = annotation_structure_element(context_, annotation);
      if (!element) return std::unexpected(element.error());
      auto type = annotation_struct_parent_standard_type(context_, *element);
      if (!type) return std::unexpected(type.error());
      if (*type != "Link") push(summary_.links_not_nested_in_link, "is not nested within a Link structure element");
      auto contents = has_non_empty_string_entry(&document(), depth(), annotation, "Contents");
      if (!contents) return std::unexpected(contents.error());
      if (!*contents) {
        push(summary_.links_missing_contents, "does not include a non-empty /Contents alternate description");
      }
      return {};
    }
    if (subtype == "Widget") return {};
    if (subtype == "TrapNet") push(summary_.trapnet_annotations, "is a visible, in-crop-box TrapNet annotation");
    auto element = annotation_structure_element(context_, annotation);
    if (!element) return std::unexpected(element.error());
    auto type = annotation_struct_parent_standard_type(context_, *element);
    if (!type) return std::unexpected(type.error());
    if (*type != "Annot") push(summary_.annotations_not_nested_in_annot, "is not nested within an Annot structure element");
    auto contents = has_non_empty_string_entry(&document(), depth(), annotation, "Contents");
    if (!contents) return std::unexpected(contents.error());
    // The /Alt fallback needs a structure element, so an annotation with neither a non-empty
    // /Contents nor an element is always reported.
    bool described = *contents;
    if (!described && *element) {
      auto alt = has_non_empty_string_entry(&document(), depth(), **element, "Alt");
      if (!alt) return std::unexpected(alt.error());
      described = *alt;
    }
    if (!described) {
      push(summary_.annotations_missing_contents_or_alt,
           "has neither a non-empty /Contents entry nor a non-empty /Alt entry in its enclosing structure element");
    }
    return {};
  }

  // Without a structure element the answer is false, which the caller reports as a language
  // failure.
  Result<bool> annotation_has_language(const reader::Object& annotation) {
    auto element = annotation_structure_element(context_, annotation);
    if (!element) return std::unexpected(element.error());
    if (!*element) return false;
    return has_non_null_entry(&document(), depth(), **element, "Lang");
  }

  // A missing /CA, or one that resolves to null or a non-number, is not a finding. The value is
  // narrowed to float and compared with 1 under a tiny tolerance. So 1.0 passes, while 0.5 differs
  // by 0.5 and is reported.
  Result<void> opacity(const PageAnnotation& at) {
    auto value = at.annotation.get("CA");
    if (!value) return {};
    auto resolved = resolve_optional(&document(), *value, depth());
    if (!resolved) return std::unexpected(resolved.error());
    if (!resolved->has_value() || !(*resolved)->is_number()) return {};
    const float alpha = static_cast<float>((*resolved)->number_value());
    if (std::fabs(alpha - 1.0F) > 1.1920929e-7F) {
      summary_.invalid_opacities.push_back(annotation_failure(at, "has /CA other than 1"));
    }
    return {};
  }

  // Returns false when the key is absent or resolves to null or a non-array; only resolution
  // errors propagate.
  Result<bool> contains_array(const reader::Object& dictionary, std::string_view key) {
    auto value = dictionary.get(key);
    if (!value) return false;
    auto resolved = resolve_optional(&document(), *value, depth());
    if (!resolved) return std::unexpected(resolved.error());
    return resolved->has_value() && (*resolved)->is_array();
  }

  // ISO 19005-2 6.3.3: an appearance dictionary holds only /N; a button's /N
  // is a subdictionary of appearance states, anything else's a stream.
  Result<void> appearance(const PageAnnotation& at, const std::optional<std::string>& subtype) {
    const reader::Object& annotation = at.annotation;
    auto ap_value = annotation.get("AP");
    if (!ap_value) {
      if (subtype == "Link" || subtype == "Popup") return {};
      auto zero = zero_annotation_rect(context_, annotation);
      if (!zero) return std::unexpected(zero.error());
      if (!*zero) {
        summary_.missing_appearances_pdfa2.push_back(annotation_failure(at, "has no required /AP appearance dictionary"));
      }
      return {};
    }
    auto ap = resolve_optional(&document(), *ap_value, depth());
    if (!ap) return std::unexpected(ap.error());
    if (!ap->has_value() || !(*ap)->is_dictionary()) return {};
    const reader::Object& dictionary = **ap;
    auto normal_value = dictionary.get("N");
    if (dictionary.dictionary_size() != 1 || !normal_value) {
      summary_.invalid_appearance_entries.push_back(
          annotation_failure(at, "has an /AP dictionary with entries other than only /N"));
      return {};
    }
    auto normal = resolve_optional(&document(), *normal_value, depth());
    if (!normal) return std::unexpected(normal.error());
    // The field type is inherited, so a kid widget whose parent field has /FT /Btn is checked as a
    // button.
    if (subtype == "Widget" && inherited_field_type(annotation) == "Btn") {
      bool valid = false;
      if (normal->has_value() && (*normal)->is_dictionary()) {
        auto states = contains_appearance_stream(**normal);
        if (!states) return std::unexpected(states.error());
        valid = *states;
      }
      if (!valid) {
        summary_.invalid_button_appearances.push_back(
            annotation_failure(at, "is a button Widget whose normal appearance is not a nonempty subdictionary"));
      }
      return {};
    }
    if (!normal->has_value() || !(*normal)->is_stream()) {
      summary_.invalid_other_appearances.push_back(annotation_failure(at, "has a normal appearance that is not a stream"));
    }
    return {};
  }

  // Returns true on the first entry that resolves to a stream. An empty dictionary, or one holding
  // only non-stream values, gives false.
  Result<bool> contains_appearance_stream(const reader::Object& states) {
    for (auto& [key, value] : states.entries()) {
      (void)key;
      auto resolved = resolve_optional(&document(), value, depth());
      if (!resolved) return std::unexpected(resolved.error());
      if (resolved->has_value() && (*resolved)->is_stream()) return true;
    }
    return false;
  }

  // The lambda turns a non-name or unresolvable /FT into nullopt, so resolution errors here are
  // dropped rather than propagated.
  std::optional<std::string> inherited_field_type(const reader::Object& widget) {
    return walk_inherited<std::string>(&document(), widget, "FT", depth(),
                                       [&](const reader::Object& value) -> std::optional<std::string> {
                                         auto resolved = resolve_optional(&document(), value, depth());
                                         if (!resolved || !resolved->has_value() || !(*resolved)->is_name()) {
                                           return std::nullopt;
                                         }
                                         return (*resolved)->name();
                                       });
  }

  const InspectionContext& context_;
  bool catalog_contains_lang_;
  AnnotationSummary& summary_;
};

}  // namespace

// When should_run(need) is false, the empty summary is returned. The tab-order pass must succeed
// before any annotation is walked, and an error in either pass discards the partial summary.
Result<AnnotationSummary> inspect(const InspectionContext& context, bool catalog_contains_lang,
                                  InspectionNeed need) {
  AnnotationSummary summary;
  if (!should_run(need)) return summary;
  Inspector inspector(context, catalog_contains_lang, summary);
  if (auto tabs = inspector.pages_tab_order(); !tabs) return std::unexpected(tabs.error());
  // The set is created fresh for each call and handed to the page walker along with the
  // per-annotation callback.
  std::set<PdfObjectId> inspected;
  auto walked = for_each_page_annotation(
      context, inspected, [&](const PageAnnotation& at) { return inspector.inspect_annotation(at); });
  if (!walked) return std::unexpected(walked.error());
  return summary;
}

// Non-PDF/A profiles report nothing. PDF/A-1 reads the PDF/A-1 subtype and flag lists plus
// opacity. PDF/A-2/3 read the _pdfa2 lists plus flag presence and the required /AP. The /AP entry
// and normal-appearance rules apply to both. The structure, tab and language lists are not
// reported here.
void validate_annotations(const std::optional<std::string>& output_color_space, ValidationProfile profile,
                          const AnnotationSummary& summary, ValidationFailures& failures) {
  if (!profile.is_pdfa()) return;
  const bool pdfa_1 = profile.is_pdfa_1();
  aggregate_failures(pdfa_1 ? summary.invalid_subtypes : summary.invalid_subtypes_pdfa2,
                     "PDFA1B-ANNOTATION-SUBTYPE-001", failures);
  if (pdfa_1) aggregate_failures(summary.invalid_opacities, "PDFA1B-ANNOTATION-OPACITY-001", failures);
  aggregate_failures(pdfa_1 ? summary.invalid_flags : summary.invalid_flags_pdfa2, "PDFA1B-ANNOTATION-FLAGS-001",
                     failures);
  if (!pdfa_1) {
    aggregate_failures(summary.missing_flags_pdfa2, "PDFA1B-ANNOTATION-FLAGS-PRESENT-001", failures);
    aggregate_failures(summary.missing_appearances_pdfa2, "PDFA1B-ANNOTATION-AP-REQUIRED-001", failures);
  }
  aggregate_failures(summary.invalid_appearance_entries, "PDFA1B-ANNOTATION-AP-ENTRIES-001", failures);
  aggregate_failures(summary.invalid_button_appearances, "PDFA1B-WIDGET-BUTTON-APPEARANCE-001", failures);
  aggregate_failures(summary.invalid_other_appearances, "PDFA1B-ANNOTATION-NORMAL-APPEARANCE-001", failures);
  // PDF/A-1 permits annotation colours (/C, /IC are RGB values) only with an
  // RGB output intent (ISO 19005-1 6.5.3).
  if (pdfa_1 && output_color_space != "RGB ") {
    aggregate_failures(summary.color_uses, "PDFA1B-ANNOTATION-COLOR-001", failures);
  }
}

}  // namespace annotations

}  // namespace vellox
