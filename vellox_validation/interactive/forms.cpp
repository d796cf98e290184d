/*
 * Gathers interactive-form findings from the catalog's AcroForm and from every Widget annotation
 * on the pages, then reports two of them as PDF/A rules. for_each_form_field walks the field tree
 * depth first with an explicit stack and hands each field to a visitor. The AcroForm pass tests
 * /NeedAppearances and XFA, then uses that walk for /TU language checks. Whether XFA is dynamic is
 * decided by parsing packets, and the verdict is cached per run by stream object. The widget pass
 * reuses the page annotation walker and the annotation helpers for visibility, structure parents
 * and rectangle checks.
 */
#include "vellox_validation/interactive/forms.hpp"

#include <map>
#include <set>
#include <string_view>

#include "vellox_validation/core/format.hpp"
#include "vellox_validation/core/text.hpp"
#include "vellox_validation/document/object_resolution.hpp"
#include "vellox_validation/document/stream_decode.hpp"
#include "vellox_validation/interactive/page_annotations.hpp"
#include "vellox_validation/xml/document.hpp"
#include "vellox_validation/xml/safety.hpp"

namespace vellox {

namespace forms {

namespace {

// A field waiting on the walk's stack.
struct PendingField {
  // The field as found in its parent array, possibly still a reference; it is resolved only when
  // popped.
  reader::Object value;
  // Readable label used in findings, for example "AcroForm field 2 child 0".
  std::string context;
  // Nesting level below /Fields, bounded by the reference depth limit.
  std::uint64_t depth;
  // True for entries of /Fields itself, which count as fields even without /T.
  bool top_level;
};

// The dictionary the catalog's /AcroForm resolves to, with its object when
// the catalog refers to it.
struct AcroForm {
  reader::Object dictionary;
  // Set only when the catalog's /AcroForm entry is itself a reference; a direct dictionary has no
  // id to report.
  std::optional<PdfObjectId> object_id;
};

// No catalog, no /AcroForm, an entry resolving to null, or one that is not dictionary-based all
// yield an empty optional. Only resolution errors propagate.
Result<std::optional<AcroForm>> catalog_acro_form(const InspectionContext& context) {
  if (!context.catalog()) return std::optional<AcroForm>();
  auto value = context.catalog()->dictionary.get("AcroForm");
  if (!value) return std::optional<AcroForm>();
  auto resolved = resolve_optional(&context.document(), *value, context.limits.max_reference_depth);
  if (!resolved) return std::unexpected(resolved.error());
  if (!resolved->has_value()) return std::optional<AcroForm>();
  auto dictionary = dictionary_based(**resolved);
  if (!dictionary) return std::optional<AcroForm>();
  std::optional<PdfObjectId> id;
  if (value->is_reference()) id = value->reference_id();
  return AcroForm{std::move(*dictionary), id};
}

// XFA 3.3, config.present.dynamicRender: "required" asks for dynamic layout.
bool declares_dynamic_render(const xml::Document& document) {
  // Scans the nodes reached from the root's first child with next_in(root) and returns on the
  // first dynamicRender element whose first child is text exactly "required". Surrounding
  // whitespace makes it not match.
  xml::Node root = document.root();
  for (xml::Node node = root.first_child(); node; node = node.next_in(root)) {
    if (!node.is_element() || node.local_name() != "dynamicRender") continue;
    xml::Node first = node.first_child();
    if (first && first.is_text() && first.text() == "required") return true;
  }
  return false;
}

// XFA streams already judged in this run, by object.
struct XfaVerdicts {
  // Keyed by stream object id; streams without an id are judged every time and never stored.
  std::map<PdfObjectId, bool> dynamic;
};

}  // namespace

// If /Fields is absent, null or not an array, nothing is visited. With /Fields [a b c], the fields
// c, b and a are pushed. Field a comes off first, and its kids are pushed and finished before b.
// Each child label extends its parent's label, and the visitor's first error stops the walk.
Result<void> for_each_form_field(const InspectionContext& context, const reader::Object& acro_form,
                                 const FieldVisitor& visit) {
  const reader::Document& document = context.document();
  const std::uint64_t max_depth = context.limits.max_reference_depth;
  auto fields_value = acro_form.get("Fields");
  if (!fields_value) return {};
  auto fields = resolve_optional(&document, *fields_value, max_depth);
  if (!fields) return std::unexpected(fields.error());
  if (!fields->has_value() || !(*fields)->is_array()) return {};

  std::set<PdfObjectId> seen_fields;
  // An explicit stack in place of recursion: the kids of a field are pushed
  // in reverse so that they come off in order, depth first.
  std::vector<PendingField> stack;
  auto push_children = [&](const reader::Object& array, const std::string& parent, std::uint64_t depth,
                           bool top_level) {
    // Counts down from array_size, so i runs from n-1 to 0 without unsigned wraparound, and an
    // empty array pushes nothing.
    for (std::size_t i = array.array_size(); i-- > 0;) {
      std::string child = top_level ? format("AcroForm field {}", i) : format("{} child {}", parent, i);
      stack.push_back(PendingField{array.array_item(i), std::move(child), depth, top_level});
    }
  };
  push_children(**fields, {}, 0, true);
  while (!stack.empty()) {
    PendingField pending = std::move(stack.back());
    stack.pop_back();
    // Nesting is bounded by the same limit as reference chains, so a very deep /Kids tree fails
    // with a reference-depth error instead of running on.
    if (pending.depth > max_depth) return std::unexpected(PdfError::reference_depth(max_depth));
    auto resolved = resolve_optional(&document, pending.value, max_depth);
    if (!resolved) return std::unexpected(resolved.error());
    if (!resolved->has_value()) continue;
    auto dictionary = dictionary_based(**resolved);
    if (!dictionary) continue;
    // Below the top level, a kid without a partial name is a widget, not a
    // field (ISO 32000-1 12.7.3.1).
    if (!pending.top_level && !contains_key(*dictionary, "T")) continue;
    std::optional<PdfObjectId> id;
    if (pending.value.is_reference()) {
      id = pending.value.reference_id();
      // An indirect field reached twice, for instance through a /Kids cycle, is visited only once.
      // Direct fields are not tracked and rely on the depth bound.
      if (!seen_fields.insert(*id).second) continue;
    }
    if (auto visited = visit(FormField{*dictionary, id, pending.context, pending.depth}); !visited) return visited;
    auto kids_value = dictionary->get("Kids");
    if (!kids_value) continue;
    auto kids = resolve_optional(&document, *kids_value, max_depth);
    if (!kids) return std::unexpected(kids.error());
    if (kids->has_value() && (*kids)->is_array()) push_children(**kids, pending.context, pending.depth + 1, false);
  }
  return {};
}

// A cached verdict is returned without decoding or charging the budget again. A decode that hits
// the size limit is an error. Any other decode failure counts as not dynamic and is not cached.
Result<bool> xfa_stream_is_dynamic(const InspectionContext& context, const reader::Object& stream) {
  auto& verdicts = context.run.indexes.get_or_build<XfaVerdicts>([] { return XfaVerdicts{}; });
  auto id = stream.object_id();
  if (id) {
    auto known = verdicts.dynamic.find(*id);
    if (known != verdicts.dynamic.end()) return known->second;
  }
  const std::uint64_t limit = context.limits.max_decoded_stream_size;
  auto decoded = decode_stream(stream, limit);
  if (!decoded) {
    if (decoded.error().limit_exceeded) return std::unexpected(PdfError::xfa_decode_limit(limit));
    return false;
  }
  // Every packet read costs the run's decode budget once.
  if (auto charged = context.run.streams.charge(decoded->size()); !charged) return std::unexpected(charged.error());
  // If any gate fails (invalid UTF-8, excessive nesting before or after parsing, or a parse
  // error), the packet counts as not dynamic rather than failing the run.
  auto judge = [&]() -> bool {
    std::string text(decoded->begin(), decoded->end());
    if (!is_valid_utf8(text)) return false;
    if (!xml_safety::preflight_xml_depth(text)) return false;
    auto parsed = xml::parse(std::move(text), xml_safety::bounded_parsing_options());
    if (!parsed) return false;
    if (!xml_safety::validate_xml_depth(*parsed)) return false;
    return declares_dynamic_render(*parsed);
  };
  const bool dynamic = judge();
  if (id) verdicts.dynamic.emplace(*id, dynamic);
  return dynamic;
}

// An absent or null /XFA is not dynamic. A single stream is judged directly, and anything other
// than a stream or an array is not dynamic.
Result<bool> xfa_is_dynamic(const InspectionContext& context, const std::optional<reader::Object>& xfa) {
  if (!xfa) return false;
  const reader::Document& document = context.document();
  const std::uint64_t max_depth = context.limits.max_reference_depth;
  auto resolved = resolve_optional(&document, *xfa, max_depth);
  if (!resolved) return std::unexpected(resolved.error());
  if (!resolved->has_value()) return false;
  if ((*resolved)->is_stream()) return xfa_stream_is_dynamic(context, **resolved);
  if (!(*resolved)->is_array()) return false;
  // ISO 32000-1 12.7.8: [name1 stream1 name2 stream2 ...].
  const reader::Object& packets = **resolved;
  std::vector<reader::Object> streams;
  std::optional<reader::Object> config;
  bool next_is_config = false;
  // Even positions hold packet names and odd positions hold the packets. A name matches only as
  // the string "config", and a later config pair replaces an earlier one. A trailing name without
  // a packet is ignored.
  for (std::size_t i = 0; i < packets.array_size(); ++i) {
    reader::Object element = packets.array_item(i);
    if (i % 2 == 1) {
      if (next_is_config) config = element;
      next_is_config = false;
      auto packet = resolve_optional(&document, element, max_depth);
      if (!packet) return std::unexpected(packet.error());
      if (packet->has_value() && (*packet)->is_stream()) streams.push_back(std::move(**packet));
    } else {
      next_is_config = element.is_string() && element.string_bytes() == "config";
    }
  }
  // When the config packet resolves to a stream, it alone decides. For ["preamble" s0 "config" s1
  // "template" s2], only s1 is parsed; if s1 has no dynamicRender, the form is not dynamic even
  // when s2 has one.
  if (config) {
    auto packet = resolve_optional(&document, *config, max_depth);
    if (!packet) return std::unexpected(packet.error());
    if (packet->has_value() && (*packet)->is_stream()) return xfa_stream_is_dynamic(context, **packet);
  }
  // Without a usable config, packets are judged in array order, and the first error or dynamic
  // verdict ends the scan.
  for (const reader::Object& stream : streams) {
    auto dynamic = xfa_stream_is_dynamic(context, stream);
    if (!dynamic || *dynamic) return dynamic;
  }
  return false;
}

// The walk starts from the /Parent dictionary when it carries /FT, and otherwise from the widget
// itself. The inherited /TU must be a non-empty string. An absent, null or non-string /TU gives
// false, and resolution errors inside the walk are dropped.
Result<bool> widget_has_non_empty_tu(const InspectionContext& context, const reader::Object& widget) {
  const reader::Document* document = &context.document();
  const std::uint64_t max_depth = context.limits.max_reference_depth;
  reader::Object field = widget;
  if (auto parent_value = widget.get("Parent")) {
    auto parent = resolve_optional(document, *parent_value, max_depth);
    if (!parent) return std::unexpected(parent.error());
    if (parent->has_value()) {
      auto dictionary = dictionary_based(**parent);
      if (dictionary && dictionary->get("FT")) field = std::move(*dictionary);
    }
  }
  auto answer = walk_inherited<bool>(document, field, "TU", max_depth,
                                     [&](const reader::Object& value) -> std::optional<bool> {
                                       auto resolved = resolve_optional(document, value, max_depth);
                                       if (!resolved || !resolved->has_value() || !(*resolved)->is_string()) {
                                         return std::nullopt;
                                       }
                                       return !(*resolved)->string_bytes().empty();
                                     });
  return answer.value_or(false);
}

namespace {

class Inspector {
 public:
  Inspector(const InspectionContext& context, FormSummary& summary) : context_(context), summary_(summary) {}

  Result<void> inspect_acro_form() {
    auto acro_form = catalog_acro_form(context_);
    if (!acro_form) return std::unexpected(acro_form.error());
    if (!*acro_form) return {};
    const reader::Object& dictionary = (*acro_form)->dictionary;
    const std::optional<PdfObjectId> id = (*acro_form)->object_id;

    // ISO 19005-1 6.9: the viewer must not be asked to build appearances.
    if (auto value = dictionary.get("NeedAppearances")) {
      auto resolved = resolve_optional(&document(), *value, depth());
      if (!resolved) return std::unexpected(resolved.error());
      // A null or false value passes. True, or any non-boolean such as the integer 1, is reported
      // against the AcroForm object.
      if (resolved->has_value() && !(*resolved)->is_null() &&
          (!(*resolved)->is_boolean() || (*resolved)->boolean_value())) {
        summary_.invalid_need_appearances.push_back(
            RuleFailure{"the catalog AcroForm has /NeedAppearances true or a non-boolean value", id});
      }
    }
    // ISO 14289-1 7.15: dynamic XFA forms are not accessible.
    auto dynamic = xfa_is_dynamic(context_, dictionary.get("XFA"));
    if (!dynamic) return std::unexpected(dynamic.error());
    if (*dynamic) summary_.dynamic_xfa_forms.push_back(RuleFailure{"the catalog AcroForm contains dynamic XFA", id});

    // The catalog is present here, since catalog_acro_form returns no form without one.
    const bool catalog_contains_lang = contains_key(context_.catalog()->dictionary, "Lang");
    // Only fields with a non-null /TU are checked, and a catalog /Lang satisfies all of them.
    // Otherwise the field's structure element must carry /Lang, and a field with no structure
    // element is reported.
    return for_each_form_field(context_, dictionary, [&](const FormField& field) -> Result<void> {
      auto tu = has_non_null_entry(&document(), depth(), field.dictionary, "TU");
      if (!tu) return std::unexpected(tu.error());
      if (!*tu || catalog_contains_lang) return {};
      auto element = annotations::annotation_structure_element(context_, field.dictionary);
      if (!element) return std::unexpected(element.error());
      if (*element) {
        auto lang = has_non_null_entry(&document(), depth(), **element, "Lang");
        if (!lang) return std::unexpected(lang.error());
        if (*lang) return {};
      }
      summary_.tu_language_failures.push_back(
          RuleFailure{format("{} has /TU without an associated structure or catalog /Lang", field.context),
                      field.object_id});
      return {};
    });
  }

  // Non-Widget annotations return at once, since the walker passes every page annotation. Flags,
  // crop-box position and structure element are resolved before the visibility test, so their
  // errors surface even for hidden widgets.
  Result<void> inspect_widget(const annotations::PageAnnotation& at) {
    const reader::Object& widget = at.annotation;
    auto subtype = resolved_name(&document(), depth(), widget, "Subtype");
    if (!subtype) return std::unexpected(subtype.error());
    if (*subtype != "Widget") return {};
    auto widget_failure = [&](std::string_view detail) {
      return RuleFailure{format("Widget annotation {} on page {} {}", at.index, at.page_number, detail), at.object_id};
    };
    auto flags = resolved_integer(&document(), depth(), widget, "F");
    if (!flags) return std::unexpected(flags.error());
    auto outside = annotations::annotation_is_outside_crop_box(context_, at.page, widget);
    if (!outside) return std::unexpected(outside.error());
    auto element = annotations::annotation_structure_element(context_, widget);
    if (!element) return std::unexpected(element.error());
    // Hidden (flag bit 2) or off the page: not presented, so not read aloud.
    const bool invisible = (*flags && (**flags & 2) != 0) || *outside;
    if (!invisible) {
      auto type = annotations::annotation_struct_parent_standard_type(context_, *element);
      if (!type) return std::unexpected(type.error());
      if (*type != "Form") {
        summary_.widgets_not_nested_in_form.push_back(widget_failure("is not nested within a Form structure element"));
      }
      // An /Alt on the structure element is checked first. /TU, possibly inherited from the field,
      // is consulted only when /Alt is missing or empty.
      bool alt = false;
      if (*element) {
        auto has_alt = has_non_empty_string_entry(&document(), depth(), **element, "Alt");
        if (!has_alt) return std::unexpected(has_alt.error());
        alt = *has_alt;
      }
      if (!alt) {
        auto tu = widget_has_non_empty_tu(context_, widget);
        if (!tu) return std::unexpected(tu.error());
        if (!*tu) {
          summary_.widgets_missing_tu_or_alt.push_back(widget_failure(
              "has neither a non-empty inherited /TU entry nor a non-empty /Alt entry in its enclosing structure "
              "element"));
        }
      }
    }
    // A zero rectangle exempts the widget from the appearance rule whatever its visibility. An /AP
    // that resolves to null or to a non-dictionary counts as missing.
    auto zero = annotations::zero_annotation_rect(context_, widget);
    if (!zero) return std::unexpected(zero.error());
    if (*zero) return {};
    bool has_appearance = false;
    if (auto ap_value = widget.get("AP")) {
      auto ap = resolve_optional(&document(), *ap_value, depth());
      if (!ap) return std::unexpected(ap.error());
      has_appearance = ap->has_value() && (*ap)->is_dictionary();
    }
    if (!has_appearance) {
      summary_.widgets_without_appearances.push_back(widget_failure("has no appearance dictionary"));
    }
    return {};
  }

 private:
  const reader::Document& document() const { return context_.document(); }
  std::uint64_t depth() const { return context_.limits.max_reference_depth; }

  const InspectionContext& context_;
  FormSummary& summary_;
};

}  // namespace

// When should_run(need) is false, the empty summary is returned. The AcroForm pass runs before the
// widget walk, and an error in either pass discards the partial summary.
Result<FormSummary> inspect(const InspectionContext& context, InspectionNeed need) {
  FormSummary summary;
  if (!should_run(need)) return summary;
  Inspector inspector(context, summary);
  if (auto acro_form = inspector.inspect_acro_form(); !acro_form) return std::unexpected(acro_form.error());
  std::set<PdfObjectId> inspected;
  auto walked = annotations::for_each_page_annotation(
      context, inspected, [&](const annotations::PageAnnotation& at) { return inspector.inspect_widget(at); });
  if (!walked) return std::unexpected(walked.error());
  return summary;
}

// Only these two lists become failures, and no profile is checked here. The other FormSummary
// lists are filled in but are not reported by this function.
void validate_forms(const FormSummary& summary, ValidationFailures& failures) {
  aggregate_failures(summary.invalid_need_appearances, "PDFA1B-ACROFORM-NEED-APPEARANCES-001", failures);
  aggregate_failures(summary.widgets_without_appearances, "PDFA1B-WIDGET-APPEARANCE-001", failures);
}

}  // namespace forms

}  // namespace vellox
