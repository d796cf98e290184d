/*
 * Gathers action-related findings for PDF/A checks by walking the catalog's /OpenAction and /AA,
 * the outline tree, each page's /AA and annotations, and the /AA of AcroForm fields. Inspector
 * writes into one summary and keeps four seen-sets for the whole run, so an indirect action,
 * annotation, outline item or media clip is inspected once, under the context of the first place
 * run() reaches it. Action chains and outlines use explicit stacks bounded by max_reference_depth
 * and max_object_count. validate_actions and validate_file_specs then turn the summary lists into
 * failures according to the PDF/A part.
 */
#include "vellox_validation/interactive/actions.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "vellox_validation/core/findings.hpp"
#include "vellox_validation/core/format.hpp"
#include "vellox_validation/document/file_spec.hpp"
#include "vellox_validation/document/object_resolution.hpp"
#include "vellox_validation/interactive/forms.hpp"

namespace vellox {

namespace actions {

namespace {

// ISO 19005-1 6.6.1 and ISO 19005-2 6.5.1: the action types a PDF/A file may
// use.
constexpr std::array<std::string_view, 6> pdfa1_action_types = {"GoTo", "GoToR", "Thread",
                                                                 "URI",  "Named", "SubmitForm"};
// Page navigation only (ISO 19005-1 6.6.1).
constexpr std::array<std::string_view, 4> permitted_named_actions = {"NextPage", "PrevPage", "FirstPage", "LastPage"};

// Trigger keys of additional-actions dictionaries (ISO 32000-1 Tables 194-197).
constexpr std::array<std::string_view, 5> catalog_triggers = {"WC", "WS", "DS", "WP", "DP"};
constexpr std::array<std::string_view, 2> page_triggers = {"O", "C"};
constexpr std::array<std::string_view, 10> annotation_triggers = {"E",  "X",  "D",  "U",  "Fo",
                                                                  "Bl", "PO", "PC", "PV", "PI"};
constexpr std::array<std::string_view, 4> field_triggers = {"K", "F", "V", "C"};

// Linear search; the lists hold at most ten names.
bool contains(std::span<const std::string_view> list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Long sibling chains keep their location texts short: past this many
// "sibling" steps the position is written as a number, so that an outline
// of n siblings costs O(n) text rather than O(n^2).
constexpr std::size_t spelled_sibling_steps = 16;

// An action waiting on the walk's stack.
struct PendingAction {
  // The action, or the reference to it, as it was found.
  reader::Object value;
  std::string context;
  // Lets a stream's dictionary count as the action. Only the first entry of a chain can carry
  // this; entries reached by /Next never do.
  bool dictionary_based_source;
};

// An outline item waiting on the walk's stack. `chain_context` and
// `sibling_position` name items far along a sibling chain.
struct PendingOutline {
  reader::Object value;
  std::string context;
  // Nesting level: a child adds one, and a sibling keeps its item's level.
  std::uint64_t depth;
  // Context of the chain's first item, used as the base for numbered sibling texts.
  std::string chain_context;
  // Number of /Next steps from the chain's first item; 0 for that first item.
  std::size_t sibling_position;
};

// Single use: the seen-sets and counter are never reset, and the summary is filled in place.
class Inspector {
 public:
  Inspector(const InspectionContext& context, ActionSummary& summary) : context_(context), summary_(summary) {}

  // Order matters because the seen-sets let the first path to a shared action fix its context. An
  // action reachable from both /OpenAction and an outline item is reported as the /OpenAction one.
  Result<void> run() {
    // Assumes a catalog exists; inspect() checks this before calling run().
    const reader::Object& catalog = context_.catalog()->dictionary;
    const std::optional<PdfObjectId> catalog_id = context_.catalog()->object_id;
    // The catalog having /AA is recorded as a finding of its own, besides checking the actions it
    // holds.
    auto catalog_aa = has_non_null_entry(&document(), max_depth(), catalog, "AA");
    if (!catalog_aa) return std::unexpected(catalog_aa.error());
    if (*catalog_aa) summary_.catalog_with_additional_actions.push_back({"document catalog contains /AA", catalog_id});
    if (auto open_action = catalog.get("OpenAction")) {
      // /OpenAction may also be a destination array; shaped() drops anything that is not a
      // dictionary, so only an action dictionary is checked.
      if (auto done = inspect_action_value_with_shape(*open_action, "catalog /OpenAction", 0, false); !done) return done;
    }
    if (auto done = inspect_additional_actions(catalog.get("AA"), catalog_triggers, "catalog /AA", 0, false); !done) {
      return done;
    }
    if (auto done = inspect_outlines(catalog); !done) return done;
    if (auto done = inspect_pages(); !done) return done;
    return inspect_acro_form(catalog);
  }

  // One action value (and its /Next chain), plain dictionaries only.
  Result<void> inspect_action_value(const reader::Object& value, std::string context, std::uint64_t depth) {
    return inspect_action_value_with_shape(value, std::move(context), depth, false);
  }

  // One action value and everything its /Next entries chain to. A chain is
  // walked at one depth with a stack of its own: its length is bounded by
  // the seen set and max_object_count, not by the reference depth.
  Result<void> inspect_action_value_with_shape(const reader::Object& value, std::string context, std::uint64_t depth,
                                               bool dictionary_based_source) {
    // Depth is checked once for the whole chain; entries reached by /Next keep the starting depth.
    if (depth > max_depth()) return std::unexpected(PdfError::reference_depth(max_depth()));
    std::vector<PendingAction> stack;
    stack.push_back(PendingAction{value, std::move(context), dictionary_based_source});
    while (!stack.empty()) {
      PendingAction pending = std::move(stack.back());
      stack.pop_back();
      // actions_met_ spans every chain in the run. It counts each popped entry, including nulls,
      // non-dictionaries and repeats that are skipped later.
      if (++actions_met_ > limits().max_object_count) {
        return std::unexpected(PdfError::too_many_objects(actions_met_, limits().max_object_count));
      }
      auto action = shaped(pending.value, pending.dictionary_based_source);
      if (!action) return std::unexpected(action.error());
      if (!*action) continue;
      std::optional<PdfObjectId> id;
      if (pending.value.is_reference()) {
        id = pending.value.reference_id();
        // Direct action dictionaries have no id and are inspected every time they are reached.
        if (!seen_actions_.insert(*id).second) continue;
      }
      if (auto checked = inspect_action(**action, id, pending.context); !checked) return checked;
      auto next = (*action)->get("Next");
      if (!next) continue;
      auto resolved = resolve_optional(&document(), *next, max_depth());
      if (!resolved) return std::unexpected(resolved.error());
      // /Next is either one action or an array of them. Array items are pushed last to first, so
      // /Next[0] and its own chain are handled before /Next[1], with contexts such as "catalog
      // /OpenAction /Next[1]".
      if (resolved->has_value() && (*resolved)->is_array()) {
        const reader::Object& array = **resolved;
        for (std::size_t i = array.array_size(); i-- > 0;) {
          stack.push_back(PendingAction{array.array_item(i), format("{} /Next[{}]", pending.context, i), false});
        }
      } else {
        // A /Next that is not an array is pushed as it stands; shaped() then drops it if it is not
        // a dictionary.
        stack.push_back(PendingAction{*next, pending.context + " /Next", false});
      }
    }
    return {};
  }

 private:
  const reader::Document& document() const { return context_.document(); }
  const SafetyLimits& limits() const { return context_.limits; }
  std::uint64_t max_depth() const { return context_.limits.max_reference_depth; }

  // The dictionary `value` resolves to; a stream's dictionary only when the
  // source allows it.
  Result<std::optional<reader::Object>> shaped(const reader::Object& value, bool dictionary_based_source) {
    auto resolved = resolve_optional(&document(), value, max_depth());
    if (!resolved) return std::unexpected(resolved.error());
    if (!resolved->has_value()) return std::optional<reader::Object>();
    if ((*resolved)->is_dictionary()) return resolved;
    // An outline item or media clip given as a stream still yields its dictionary. With the flag
    // off, a stream is treated like a missing value.
    if (dictionary_based_source && (*resolved)->is_stream()) return (*resolved)->stream_dictionary();
    return std::optional<reader::Object>();
  }

  Result<void> inspect_action(const reader::Object& action, std::optional<PdfObjectId> id, const std::string& context) {
    // /S may be a reference to a name. A missing /S leaves type empty, which counts as forbidden
    // for every part.
    auto type_result = resolved_name(&document(), max_depth(), action, "S");
    if (!type_result) return std::unexpected(type_result.error());
    const std::optional<std::string>& type = *type_result;
    // A Rendition action has its media clip checked, and is also recorded below as forbidden,
    // because Rendition is in neither list.
    if (type == "Rendition") {
      if (auto clip = inspect_rendition_media_clip(action, context); !clip) return clip;
    }
    const std::string forbidden = context + " has a missing or forbidden /S";
    const bool pdfa1_type = type && contains(pdfa1_action_types, *type);
    if (!pdfa1_type) summary_.invalid_action_types.push_back({forbidden, id});
    // Later PDF/A parts also accept GoToE, so GoToE lands only in the PDF/A-1 list.
    if (!pdfa1_type && type != "GoToE") summary_.invalid_action_types_pdfa2.push_back({forbidden, id});
    if (type == "Named") {
      auto named = resolved_name(&document(), max_depth(), action, "N");
      if (!named) return std::unexpected(named.error());
      // A missing /N is treated like a forbidden one.
      if (!*named || !contains(permitted_named_actions, **named)) {
        summary_.invalid_named_actions.push_back({context + " has a missing or forbidden named action /N", id});
      }
    }
    if (type == "GoToR" || type == "SubmitForm") return inspect_action_file_spec(action, id, context);
    return {};
  }

  // ISO 19005-2 6.8: an embedded file's spec carries /F and /UF.
  Result<void> inspect_action_file_spec(const reader::Object& action, std::optional<PdfObjectId> id,
                                        const std::string& context) {
    // With no /F entry there is nothing to check, not even through file_spec::inspect.
    auto file_value = action.get("F");
    if (!file_value) return {};
    auto file = resolve_optional(&document(), *file_value, max_depth());
    if (!file) return std::unexpected(file.error());
    if (file->has_value()) {
      auto spec = dictionary_based(**file);
      // Only a spec with an /EF key is held to the /F and /UF rules; a spec without /EF skips
      // them.
      if (spec && contains_key(*spec, "EF")) {
        // This tests key presence only; whether the values are empty is left to
        // has_non_empty_f_and_uf.
        if (!contains_key(*spec, "F") || !contains_key(*spec, "UF")) {
          summary_.file_specs_missing_f_or_uf.push_back(
              {context + " /F embedded-file specification is missing /F or /UF", id});
        }
        auto named = file_spec::has_non_empty_f_and_uf(document(), *spec, max_depth());
        if (!named) return std::unexpected(named.error());
        if (!*named) {
          summary_.file_specs_missing_or_empty_f_or_uf.push_back(
              {context + " /F embedded-file specification is missing or has an empty /F or /UF", id});
        }
      }
    }
    // Runs on the unresolved /F value, whatever the checks above found, with the action's context
    // plus " /F".
    auto embedded = file_spec::inspect(document(), *file_value, context + " /F", max_depth());
    if (!embedded) return std::unexpected(embedded.error());
    if (*embedded) summary_.file_specs_with_embedded_files.push_back(std::move(**embedded));
    return {};
  }

  // ISO 14289-1 7.18.6.2: a media clip names its content type and carries
  // alternate descriptions.
  Result<void> inspect_rendition_media_clip(const reader::Object& action, const std::string& context) {
    auto rendition_value = action.get("R");
    if (!rendition_value) return {};
    // The rendition itself must be a plain dictionary, while the clip below may also be a stream.
    auto rendition = shaped(*rendition_value, false);
    if (!rendition) return std::unexpected(rendition.error());
    if (!*rendition) return {};
    auto kind = resolved_name(&document(), max_depth(), **rendition, "S");
    if (!kind) return std::unexpected(kind.error());
    // Only media renditions (/S /MR) carry a clip to check; a missing /S also ends here.
    if (*kind != "MR") return {};
    auto clip_value = (*rendition)->get("C");
    if (!clip_value) return {};
    auto clip = shaped(*clip_value, true);
    if (!clip) return std::unexpected(clip.error());
    if (!*clip) return {};
    std::optional<PdfObjectId> clip_id;
    if (clip_value->is_reference()) {
      clip_id = clip_value->reference_id();
      // A shared clip is checked once. A direct clip has no id, so its findings carry none.
      if (!seen_media_clips_.insert(*clip_id).second) return {};
    }
    auto ct = has_non_null_entry(&document(), max_depth(), **clip, "CT");
    if (!ct) return std::unexpected(ct.error());
    if (!*ct) summary_.media_clips_missing_ct.push_back({context + " media clip is missing /CT", clip_id});
    auto alt = has_correct_media_clip_alt(**clip);
    if (!alt) return std::unexpected(alt.error());
    if (!*alt) {
      summary_.media_clips_missing_alt.push_back(
          {context + " media clip is missing /Alt or /Alt has an incorrect value", clip_id});
    }
    return {};
  }

  // /Alt is a multi-language text array (ISO 32000-1 7.9.2.3 and 13.2.4.2):
  // language and text in pairs, every text non-empty.
  Result<bool> has_correct_media_clip_alt(const reader::Object& clip) {
    auto value = clip.get("Alt");
    if (!value) return false;
    auto alt = resolve_optional(&document(), *value, max_depth());
    if (!alt) return std::unexpected(alt.error());
    // Pairs mean an even length: [(en) (Clip)] passes and [(en)] fails. An empty array passes,
    // since the loop has no texts to test.
    if (!alt->has_value() || !(*alt)->is_array() || (*alt)->array_size() % 2 != 0) return false;
    // Only odd positions, the texts, are tested; the language entries are not looked at.
    for (std::size_t i = 1; i < (*alt)->array_size(); i += 2) {
      auto text = resolve_optional(&document(), (*alt)->array_item(i), max_depth());
      if (!text) return std::unexpected(text.error());
      // Each text may be a reference; a non-string or a zero-length string fails.
      if (!text->has_value() || !(*text)->is_string() || (*text)->string_bytes().empty()) return false;
    }
    return true;
  }

  Result<void> inspect_additional_actions(const std::optional<reader::Object>& value,
                                          std::span<const std::string_view> triggers, const std::string& context,
                                          std::uint64_t depth, bool dictionary_based_source) {
    // An absent /AA is fine, and one that does not shape to a dictionary is ignored.
    if (!value) return {};
    auto actions = shaped(*value, dictionary_based_source);
    if (!actions) return std::unexpected(actions.error());
    if (!*actions) return {};
    // Only the trigger keys listed for this kind of owner are followed, in list order; other keys
    // in /AA are not inspected.
    for (std::string_view key : triggers) {
      auto action = (*actions)->get(key);
      if (!action) continue;
      if (auto done = inspect_action_value(*action, format("{} /{}", context, key), depth); !done) return done;
    }
    return {};
  }

  // The outline tree (ISO 32000-1 12.3.3): children one level deeper,
  // siblings at the same level, each item once.
  Result<void> inspect_outlines(const reader::Object& catalog) {
    auto root_value = catalog.get("Outlines");
    if (!root_value) return {};
    auto root = resolve_optional(&document(), *root_value, max_depth());
    if (!root) return std::unexpected(root.error());
    // Without a dictionary /Outlines or a /First entry there is nothing to walk.
    if (!root->has_value() || !(*root)->is_dictionary()) return {};
    auto first = (*root)->get("First");
    if (!first) return {};
    std::vector<PendingOutline> stack;
    stack.push_back(PendingOutline{*first, "outline item", 0, "outline item", 0});
    // items counts popped entries for this tree only, repeats included, and is kept apart from
    // actions_met_.
    std::uint64_t items = 0;
    while (!stack.empty()) {
      PendingOutline pending = std::move(stack.back());
      stack.pop_back();
      // Children nested deeper than max_reference_depth end the whole inspection with an error.
      if (pending.depth > max_depth()) return std::unexpected(PdfError::reference_depth(max_depth()));
      if (++items > limits().max_object_count) {
        return std::unexpected(PdfError::too_many_objects(items, limits().max_object_count));
      }
      auto item = shaped(pending.value, true);
      if (!item) return std::unexpected(item.error());
      if (!*item) continue;
      std::optional<PdfObjectId> id;
      if (pending.value.is_reference()) {
        id = pending.value.reference_id();
        // An item reached twice, as in a cycle through /Next or /First, stops there, which ends
        // that loop.
        if (!seen_outlines_.insert(*id).second) continue;
      }
      // Every item reached is recorded as an outline entry, whatever it holds.
      summary_.outline_entries.push_back({pending.context + " is an outline entry", id});
      if (auto action = (*item)->get("A")) {
        // The item's action chain is checked at the item's nesting depth, and its first action may
        // be a stream dictionary.
        if (auto done = inspect_action_value_with_shape(*action, pending.context + " /A", pending.depth, true);
            !done) {
          return done;
        }
      }
      // The sibling goes under the child so that the child's subtree comes first.
      if (auto next = (*item)->get("Next")) {
        // Starting from the first item at position 0, the sixteenth sibling is still spelled out
        // as "outline item" followed by sixteen " sibling". The seventeenth becomes "outline item
        // sibling 17" and the eighteenth "outline item sibling 18".
        const std::size_t position = pending.sibling_position + 1;
        std::string context = position <= spelled_sibling_steps
                                  ? pending.context + " sibling"
                                  : format("{} sibling {}", pending.chain_context, position);
        stack.push_back(
            PendingOutline{*next, std::move(context), pending.depth, pending.chain_context, position});
      }
      if (auto child = (*item)->get("First")) {
        std::string context = pending.context + " child";
        // A child starts a new chain: its context becomes the chain base and its position restarts
        // at 0, as in "outline item sibling 17 child".
        stack.push_back(PendingOutline{*child, context, pending.depth + 1, context, 0});
      }
    }
    return {};
  }

  Result<void> inspect_pages() {
    if (!context_.pages()) return {};
    // page_number is 1-based and advances even for pages that fail to resolve, so the texts match
    // page positions.
    std::size_t page_number = 0;
    for (const PageEntry& entry : *context_.pages()) {
      ++page_number;
      auto page = entry.resolve(document());
      if (!page) continue;
      auto dictionary = dictionary_based(*page);
      if (!dictionary) continue;
      auto page_aa = has_non_null_entry(&document(), max_depth(), *dictionary, "AA");
      if (!page_aa) return std::unexpected(page_aa.error());
      if (*page_aa) {
        summary_.pages_with_additional_actions.push_back(
            {format("page {} contains /AA", page_number), entry.object_id()});
      }
      if (auto done = inspect_additional_actions(dictionary->get("AA"), page_triggers,
                                                 format("page {} /AA", page_number), 0, false);
          !done) {
        return done;
      }
      if (auto done = inspect_page_annotations(*dictionary, page_number); !done) return done;
    }
    return {};
  }

  Result<void> inspect_page_annotations(const reader::Object& page, std::size_t page_number) {
    auto annots_value = page.get("Annots");
    if (!annots_value) return {};
    auto annots = resolve_optional(&document(), *annots_value, max_depth());
    if (!annots) return std::unexpected(annots.error());
    if (!annots->has_value() || !(*annots)->is_array()) return {};
    const reader::Object& array = **annots;
    // index is the 0-based position in /Annots, as in "annotation 0 on page 1".
    for (std::size_t index = 0; index < array.array_size(); ++index) {
      reader::Object element = array.array_item(index);
      std::optional<PdfObjectId> id;
      if (element.is_reference()) {
        id = element.reference_id();
        // The seen check comes before resolving, so an annotation listed on two pages is inspected
        // only for the first.
        if (!seen_annotations_.insert(*id).second) continue;
      }
      auto annotation = resolve_optional(&document(), element, max_depth());
      if (!annotation) return std::unexpected(annotation.error());
      if (!annotation->has_value() || !(*annotation)->is_dictionary()) continue;
      if (auto done = inspect_annotation(**annotation, id, format("annotation {} on page {}", index, page_number));
          !done) {
        return done;
      }
    }
    return {};
  }

  Result<void> inspect_annotation(const reader::Object& annotation, std::optional<PdfObjectId> id,
                                  const std::string& context) {
    auto subtype = resolved_name(&document(), max_depth(), annotation, "Subtype");
    if (!subtype) return std::unexpected(subtype.error());
    // ISO 19005-1 6.6.2: a widget may not carry actions of its own.
    if (*subtype == "Widget") {
      if (contains_key(annotation, "A")) summary_.widgets_with_actions.push_back({context + " is a Widget containing /A", id});
      if (contains_key(annotation, "AA")) {
        summary_.widgets_with_additional_actions.push_back({context + " is a Widget containing /AA", id});
      }
    }
    // The /A and /AA of every annotation are followed, whether or not it is a Widget.
    if (auto action = annotation.get("A")) {
      if (auto done = inspect_action_value_with_shape(*action, context + " /A", 0, false); !done) return done;
    }
    return inspect_additional_actions(annotation.get("AA"), annotation_triggers, context + " /AA", 0, false);
  }

  Result<void> inspect_acro_form(const reader::Object& catalog) {
    auto value = catalog.get("AcroForm");
    if (!value) return {};
    auto acro_form = resolve_optional(&document(), *value, max_depth());
    if (!acro_form) return std::unexpected(acro_form.error());
    if (!acro_form->has_value()) return {};
    auto dictionary = dictionary_based(**acro_form);
    if (!dictionary) return {};
    // Each field having /AA is a finding of its own. Its triggers are then followed at the depth
    // the field walk reports.
    return forms::for_each_form_field(context_, *dictionary, [&](const forms::FormField& field) -> Result<void> {
      auto field_aa = has_non_null_entry(&document(), max_depth(), field.dictionary, "AA");
      if (!field_aa) return std::unexpected(field_aa.error());
      if (*field_aa) summary_.fields_with_additional_actions.push_back({field.context + " contains /AA", field.object_id});
      return inspect_additional_actions(field.dictionary.get("AA"), field_triggers, field.context + " /AA", field.depth,
                                        false);
    });
  }

  const InspectionContext& context_;
  ActionSummary& summary_;
  // Each set holds ids for one kind of object, so the same id seen as an action and as an outline
  // item is checked in both roles.
  std::set<PdfObjectId> seen_actions_;
  std::set<PdfObjectId> seen_annotations_;
  std::set<PdfObjectId> seen_outlines_;
  std::set<PdfObjectId> seen_media_clips_;
  // Total of action entries popped over all chains, compared against max_object_count.
  std::uint64_t actions_met_ = 0;
};

}  // namespace

Result<ActionSummary> inspect(const InspectionContext& context, InspectionNeed need) {
  ActionSummary summary;
  // Returns an empty summary when the need says not to run or there is no catalog. On error, the
  // findings gathered so far are dropped.
  if (!should_run(need) || !context.catalog()) return summary;
  Inspector inspector(context, summary);
  if (auto done = inspector.run(); !done) return std::unexpected(done.error());
  return summary;
}

void validate_actions(ValidationProfile profile, const ActionSummary& summary, ValidationFailures& failures) {
  if (!profile.is_pdfa()) return;
  const bool pdfa_1 = profile.is_pdfa_1();
  // PDF/A-1 reports widget /A and /AA under two separate rules; later parts merge both lists under
  // WIDGET-ACTION-001.
  if (pdfa_1) {
    aggregate_failures(summary.widgets_with_actions, "PDFA1B-WIDGET-ACTION-001", failures);
    aggregate_failures(summary.widgets_with_additional_actions, "PDFA1B-WIDGET-ADDITIONAL-ACTIONS-001", failures);
  } else {
    aggregate_failures(concatenated(summary.widgets_with_actions, summary.widgets_with_additional_actions),
                       "PDFA1B-WIDGET-ACTION-001", failures);
  }
  // One rule id, with the list chosen by part, because later parts also allow GoToE.
  aggregate_failures(pdfa_1 ? summary.invalid_action_types : summary.invalid_action_types_pdfa2,
                     "PDFA1B-ACTION-TYPE-001", failures);
  aggregate_failures(summary.invalid_named_actions, "PDFA1B-NAMED-ACTION-001", failures);
  aggregate_failures(summary.fields_with_additional_actions, "PDFA1B-FIELD-ADDITIONAL-ACTIONS-001", failures);
  aggregate_failures(summary.catalog_with_additional_actions, "PDFA1B-CATALOG-ADDITIONAL-ACTIONS-001", failures);
  // Page /AA presence is reported only for parts after PDF/A-1.
  if (!pdfa_1) {
    aggregate_failures(summary.pages_with_additional_actions, "PDFA1B-PAGE-ADDITIONAL-ACTIONS-001", failures);
  }
}

void validate_file_specs(ValidationProfile profile, std::span<const RuleFailure> name_tree_findings,
                         std::span<const RuleFailure> action_findings, ValidationFailures& failures) {
  // Only PDF/A-1 forbids embedded files outright (ISO 19005-1 6.1.11).
  if (!profile.is_pdfa_1()) return;
  aggregate_failures(concatenated(name_tree_findings, action_findings), "PDFA1B-FILE-SPEC-EMBEDDED-FILE-001", failures);
}

}  // namespace actions

}  // namespace vellox
