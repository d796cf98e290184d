// The checks on one structure element: language, nesting of list, table and
// table-of-contents elements, headings, notes, figures, formulas, forms and
// the language of alternate texts (ISO 14289-1, 7.1 to 7.10; ISO 32000-1,
// 14.8.4).

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>

#include "vellox_validation/core/format.hpp"
#include "vellox_validation/core/text.hpp"
#include "vellox_validation/document/language_check.hpp"
#include "vellox_validation/document/object_resolution.hpp"
#include "vellox_validation/metadata/language.hpp"
#include "vellox_validation/structure/structure_walk.hpp"

namespace vellox::structure_walk {

namespace {

// Looks up `key` and follows references up to max_reference_depth. An absent key gives an empty
// optional rather than an error, while a failed resolution is passed back as the error.
Result<std::optional<reader::Object>> resolved_entry(const StructureWalk& walk, const reader::Object& dictionary,
                                                     std::string_view key) {
  auto value = dictionary.get(key);
  if (!value) return std::optional<reader::Object>();
  return resolve_walked_optional(walk.document, *value, walk.limits.max_reference_depth);
}

// Appends the items of a value that is an array (at most `limit` of them)
// or a single object.
void append_items(const reader::Object& value, std::uint64_t limit, std::vector<reader::Object>& out) {
  if (!value.is_array()) {
    out.push_back(value);
    return;
  }
  // The cap applies only to arrays, and items are appended unresolved. For example, an array of 5
  // items with `limit` 3 appends items 0 to 2.
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(value.array_size(), limit));
  for (std::size_t i = 0; i < count; ++i) out.push_back(value.array_item(i));
}

// An absent type is in no list, so a kid without a standard type counts as outside every allowed
// set.
bool is_one_of(std::optional<std::string_view> type, std::initializer_list<std::string_view> allowed) {
  return type && std::find(allowed.begin(), allowed.end(), *type) != allowed.end();
}

// Some kid has no standard type or one outside `allowed`.
bool has_kid_outside(const std::vector<StructureKid>& kids, std::initializer_list<std::string_view> allowed) {
  // False when the element has no structure-element kids, so an empty TR or L passes every kid
  // rule.
  return std::any_of(kids.begin(), kids.end(),
                     [&](const StructureKid& kid) { return !is_one_of(kid.standard_type, allowed); });
}

// Kids without a standard type never match, since an empty optional never equals a name.
std::size_t count_kids(const std::vector<StructureKid>& kids, std::string_view type) {
  return static_cast<std::size_t>(std::count_if(
      kids.begin(), kids.end(), [&](const StructureKid& kid) { return kid.standard_type == type; }));
}

// Starting at index 1 lets a leading Caption through: [Caption, LI] gives false, [LI, Caption]
// gives true.
bool has_caption_after_first(const std::vector<StructureKid>& kids) {
  for (std::size_t i = 1; i < kids.size(); ++i) {
    if (kids[i].standard_type == "Caption") return true;
  }
  return false;
}

// True only when the entry is present, resolves to a non-null value and that value is a string. An
// empty string counts, unlike the /Alt test in has_alternative_text.
Result<bool> is_string_entry(const StructureWalk& walk, const reader::Object& dictionary, std::string_view key) {
  auto value = resolved_entry(walk, dictionary, key);
  if (!value) return std::unexpected(value.error());
  return value->has_value() && (*value)->is_string();
}

// A Figure or Formula needs a non-empty /Alt or an /ActualText string
// (ISO 14289-1, 7.3 and 7.7).
Result<bool> has_alternative_text(const StructureWalk& walk, const reader::Object& element) {
  auto alt = has_non_empty_string_entry(walk.document, walk.limits.max_reference_depth, element, "Alt");
  if (!alt) return std::unexpected(alt.error());
  if (*alt) return true;
  // /ActualText passes as any string, even an empty one, whereas /Alt had to be non-empty.
  return is_string_entry(walk, element, "ActualText");
}

// A Form element without a /Role attribute must hold exactly one widget
// annotation through an object reference (ISO 14289-1, 7.18.4).
Result<bool> attributes_contain_role(const StructureWalk& walk, const reader::Object& element) {
  // Class attributes from /C count too (`with_classes` is true), so a /Role set through the
  // ClassMap satisfies the rule.
  auto attributes = attribute_dictionaries(walk, element, true);
  if (!attributes) return std::unexpected(attributes.error());
  for (const auto& attribute : *attributes) {
    auto owner = attribute.get("O");
    // Only PrintField attribute objects can carry the /Role here. /O is compared as written,
    // without resolving a reference.
    if (!owner || !owner->is_name("PrintField")) continue;
    auto role = resolved_name(walk.document, walk.limits.max_reference_depth, attribute, "Role");
    if (!role) return std::unexpected(role.error());
    // Any PrintField attribute with a /Role name ends the search; the role's value is not judged
    // here.
    if (role->has_value()) return true;
  }
  return false;
}

// Finds the single dictionary among the element's kids and requires it to be an OBJR whose /Obj
// resolves to a Widget annotation dictionary. A /K that is one dictionary is taken directly. In an
// array, items that are not dictionaries, such as marked-content identifiers, are skipped. An
// integer /K or a missing /K gives false.
Result<bool> has_one_interactive_child(const StructureWalk& walk, const reader::Object& element) {
  auto kids = resolved_entry(walk, element, "K");
  if (!kids) return std::unexpected(kids.error());
  if (!kids->has_value()) return false;
  std::optional<reader::Object> only;
  if ((*kids)->is_dictionary()) {
    only = **kids;
  } else if ((*kids)->is_array()) {
    std::vector<reader::Object> items;
    append_items(**kids, walk.limits.max_object_count, items);
    for (const auto& item : items) {
      auto resolved = resolve_walked_optional(walk.document, item, walk.limits.max_reference_depth);
      if (!resolved) return std::unexpected(resolved.error());
      if (!resolved->has_value() || !(*resolved)->is_dictionary()) continue;
      // A second dictionary kid means more than one child, so the answer is false at once.
      if (only) return false;
      only = **resolved;
    }
  }
  if (!only) return false;
  auto type = only->get("Type");
  // /Type must be the name OBJR written directly; an indirect /Type is not resolved and fails.
  if (!type || !type->is_name("OBJR")) return false;
  auto object = resolved_entry(walk, *only, "Obj");
  if (!object) return std::unexpected(object.error());
  if (!object->has_value() || !(*object)->is_dictionary()) return false;
  auto subtype = resolved_name(walk.document, walk.limits.max_reference_depth, **object, "Subtype");
  if (!subtype) return std::unexpected(subtype.error());
  // False when /Subtype is absent or names anything but Widget.
  return *subtype == std::optional<std::string>("Widget");
}

// Runs each tag grammar whose demand bit is set against the element's /Lang and appends any
// finding to that grammar's own list. The first two entries share the language_pdfa bit, so that
// one demand runs both grammars. The first resolution error stops the remaining checks.
Result<void> check_language(StructureWalk& walk, const reader::Object& element, std::optional<PdfObjectId> id) {
  struct Check {
    std::uint16_t bit;
    language::Grammar grammar;
    std::vector<RuleFailure> StructureFindings::*list;
  };
  const Check checks[] = {
      {FeatureDemand::language_pdfa, language::is_language_tag, &StructureFindings::language_failures},
      {FeatureDemand::language_pdfa, language::is_language_tag_pdfa23, &StructureFindings::language_failures_pdfa23},
      {FeatureDemand::language_pdfua1, language::is_language_tag_pdfua1,
       &StructureFindings::language_failures_pdfua1},
  };
  for (const auto& check : checks) {
    if (!walk.demand.contains(check.bit)) continue;
    auto finding = language::inspect_dictionary_with(walk.document, element, id, "structure element", check.grammar,
                                                     walk.limits.max_reference_depth);
    if (!finding) return std::unexpected(finding.error());
    if (*finding) (walk.summary.*check.list).push_back(std::move(**finding));
  }
  return {};
}

// Reports an element whose standard type needs a particular parent when the parent's standard type
// is absent or not one of `parents`. The table's types are distinct, so at most one rule fires per
// element. An element with no standard type is never checked.
void check_parent(StructureWalk& walk, std::optional<std::string_view> type,
                  const StructureTraversalContext& context, std::optional<PdfObjectId> id) {
  struct Rule {
    std::string_view type;
    std::initializer_list<std::string_view> parents;
    std::string_view description;
    std::vector<RuleFailure> StructureFindings::*list;
  };
  static const Rule rules[] = {
      {"TR", {"Table", "THead", "TBody", "TFoot"},
       "a TR structure element is not contained in a Table, THead, TBody, or TFoot structure element",
       &StructureFindings::tr_elements_not_contained_in_table_section},
      {"LI", {"L"}, "an LI structure element is not contained in an L structure element",
       &StructureFindings::li_elements_not_contained_in_list},
      {"LBody", {"LI"}, "an LBody structure element is not contained in an LI structure element",
       &StructureFindings::lbody_elements_not_contained_in_li},
      {"THead", {"Table"}, "a THead structure element is not contained in a Table structure element",
       &StructureFindings::thead_elements_not_contained_in_table},
      {"TBody", {"Table"}, "a TBody structure element is not contained in a Table structure element",
       &StructureFindings::tbody_elements_not_contained_in_table},
      {"TFoot", {"Table"}, "a TFoot structure element is not contained in a Table structure element",
       &StructureFindings::tfoot_elements_not_contained_in_table},
      {"TH", {"TR"}, "a TH structure element is not contained in a TR structure element",
       &StructureFindings::th_elements_not_contained_in_tr},
      {"TD", {"TR"}, "a TD structure element is not contained in a TR structure element",
       &StructureFindings::td_elements_not_contained_in_tr},
  };
  if (!type) return;
  for (const auto& rule : rules) {
    // A parent without a standard type, such as an unmapped custom type, matches no list and so
    // also fails.
    if (*type != rule.type || is_one_of(context.parent_standard_type, rule.parents)) continue;
    (walk.summary.*rule.list).push_back(RuleFailure{std::string(rule.description), id});
  }
}

// Headings are judged in walk order against the level stored in the shared summary, so the result
// depends on every earlier heading in the document.
void check_heading(StructureWalk& walk, std::string_view type, std::optional<PdfObjectId> id) {
  auto& summary = walk.summary;
  if (type == "H") {
    // Each H is only collected here; inspect_structure_tree reports these only when some Hn
    // heading was also met (uses_hn).
    summary.h_heading_elements.push_back(
        RuleFailure{"an H structure element is present together with H1-H6 structure elements", id});
    return;
  }
  // Only H1 to H6 pass this test; "H7", "H10" or "Hx" are not treated as numbered headings.
  if (type.size() != 2 || type[0] != 'H' || type[1] < '1' || type[1] > '6') return;
  // Headings may go down one level at a time and must start at H1
  // (ISO 14289-1, 7.4.2).
  const auto level = static_cast<std::uint8_t>(type[1] - '0');
  // With no earlier heading, only H1 is valid. After that, a level may rise by one but drop by any
  // amount. For example, H1 then H3 gives 3 > 2 and fails, H3 then H1 passes, and a first H2
  // fails.
  const bool skips = summary.last_heading_level ? level > *summary.last_heading_level + 1 : level != 1;
  if (skips) {
    summary.heading_elements_with_invalid_nesting.push_back(
        RuleFailure{format("heading level H{} skips an intervening heading level", level), id});
  }
  // The level is stored even after a skip, so H1, H3, H4 reports only H3: H4 is judged against H3.
  summary.last_heading_level = level;
  summary.uses_hn = true;
}

// A Note needs a non-empty /ID string. Each ID is matched by its exact bytes against the first
// Note that used it, kept in note_id_owners for the whole walk.
Result<void> check_note(StructureWalk& walk, const reader::Object& element, std::optional<PdfObjectId> id) {
  auto& summary = walk.summary;
  auto note_id = resolved_entry(walk, element, "ID");
  if (!note_id) return std::unexpected(note_id.error());
  if (!note_id->has_value() || !(*note_id)->is_string() || (*note_id)->string_bytes().empty()) {
    summary.note_elements_missing_id.push_back(
        RuleFailure{"a Note structure element does not contain a non-empty /ID string", id});
    // A Note with no usable ID takes no part in the duplicate check.
    return {};
  }
  constexpr std::string_view duplicate = "a Note structure element has an ID shared with another Note";
  std::string bytes = (*note_id)->string_bytes();
  auto [owner, inserted] = summary.note_id_owners.try_emplace(bytes, id);
  if (inserted) return {};
  // On the first clash the earlier owner is reported too, so every Note sharing an ID is listed
  // once. With three Notes using one ID, the second adds the first and itself, and the third adds
  // only itself.
  if (summary.duplicate_note_ids.insert(bytes).second) {
    summary.note_elements_with_duplicate_id.push_back(RuleFailure{std::string(duplicate), owner->second});
  }
  summary.note_elements_with_duplicate_id.push_back(RuleFailure{std::string(duplicate), id});
  return {};
}

// One rule on the kids of an element of standard type `type`: every kid must have a standard type
// in `allowed`, otherwise `description` goes into the list the member pointer names.
struct KidRule {
  std::string_view type;
  std::initializer_list<std::string_view> allowed;
  std::string_view description;
  std::vector<RuleFailure> StructureFindings::*list;
};

// Kids come from structure_kids, so marked-content identifiers and dictionaries without /S (MCR,
// OBJR) are never judged. A kid whose /S maps to no standard type always breaks the rule.
void check_kids(StructureWalk& walk, std::string_view type, const std::vector<StructureKid>& kids,
                std::optional<PdfObjectId> id, std::span<const KidRule> rules) {
  for (const auto& rule : rules) {
    if (type == rule.type && has_kid_outside(kids, rule.allowed)) {
      (walk.summary.*rule.list).push_back(RuleFailure{std::string(rule.description), id});
    }
  }
}

Result<void> check_alternate_text_language(StructureWalk& walk, const reader::Object& element,
                                           std::optional<PdfObjectId> id, bool has_lang) {
  // Only elements with neither their own nor an inherited /Lang, in a document whose catalog has
  // no /Lang, are checked. Key presence is enough; the tag itself is not validated here.
  if (has_lang || walk.catalog_contains_lang) return {};
  struct Text {
    std::string_view key;
    std::string_view description;
    std::vector<RuleFailure> StructureFindings::*list;
  };
  static const Text texts[] = {
      {"ActualText", "a structure element /ActualText string has no local, inherited, or catalog /Lang",
       &StructureFindings::actual_text_language_failures},
      {"Alt", "a structure element /Alt string has no local, inherited, or catalog /Lang",
       &StructureFindings::alt_text_language_failures},
      {"E", "a structure element /E string has no local, inherited, or catalog /Lang",
       &StructureFindings::expansion_text_language_failures},
  };
  for (const auto& text : texts) {
    auto is_string = is_string_entry(walk, element, text.key);
    if (!is_string) return std::unexpected(is_string.error());
    // Any string under each of the three keys, including an empty one, is reported separately.
    if (*is_string) (walk.summary.*text.list).push_back(RuleFailure{std::string(text.description), id});
  }
  return {};
}

}  // namespace

// /K itself is resolved first. The result is the raw, unresolved items: an array's items, a single
// non-array value as one item, or nothing when /K is absent.
Result<std::vector<reader::Object>> kid_items(const StructureWalk& walk, const reader::Object& element) {
  std::vector<reader::Object> items;
  auto kids = resolved_entry(walk, element, "K");
  if (!kids) return std::unexpected(kids.error());
  // Bounded by the input: identifiers of marked content are no objects.
  if (kids->has_value()) append_items(**kids, UINT64_MAX, items);
  return items;
}

// Reads /S through resolved_name, so an indirect /S is followed up to max_reference_depth.
Result<std::optional<std::string>> structure_type_name(const StructureWalk& walk, const reader::Object& dictionary) {
  return resolved_name(walk.document, walk.limits.max_reference_depth, dictionary, "S");
}

// Keeps only kids that resolve to dictionaries with an /S, pairing each with its standard type
// through walk.standard_type. The object id is set only for kids written as references, so a
// direct child dictionary has none.
Result<std::vector<StructureKid>> structure_kids(const StructureWalk& walk, const reader::Object& element) {
  auto items = kid_items(walk, element);
  if (!items) return std::unexpected(items.error());
  std::vector<StructureKid> kids;
  for (const auto& item : *items) {
    auto resolved = resolve_walked_optional(walk.document, item, walk.limits.max_reference_depth);
    if (!resolved) return std::unexpected(resolved.error());
    if (!resolved->has_value() || !(*resolved)->is_dictionary()) continue;
    auto name = structure_type_name(walk, **resolved);
    if (!name) return std::unexpected(name.error());
    if (!name->has_value()) continue;
    std::optional<PdfObjectId> id;
    if (item.is_reference()) id = item.reference_id();
    kids.push_back(StructureKid{std::move(**resolved), id, walk.standard_type(**name)});
  }
  return kids;
}

// Collects /A entries first. Then, when `with_classes` is set and the tree has a ClassMap, it adds
// the objects each /C class name maps to, in /C order.
Result<std::vector<reader::Object>> attribute_dictionaries(const StructureWalk& walk, const reader::Object& element,
                                                           bool with_classes) {
  const std::uint64_t depth = walk.limits.max_reference_depth;
  const std::uint64_t limit = walk.limits.max_object_count;
  std::vector<reader::Object> candidates;
  auto attributes = resolved_entry(walk, element, "A");
  if (!attributes) return std::unexpected(attributes.error());
  if (attributes->has_value()) append_items(**attributes, limit, candidates);
  if (with_classes && walk.class_map) {
    // /C names classes whose attribute objects the ClassMap holds
    // (ISO 32000-1, 14.7.6.2).
    auto classes = resolved_entry(walk, element, "C");
    if (!classes) return std::unexpected(classes.error());
    std::vector<reader::Object> names;
    if (classes->has_value()) append_items(**classes, limit, names);
    for (const auto& name_object : names) {
      auto name = resolve_walked_optional(walk.document, name_object, depth);
      if (!name) return std::unexpected(name.error());
      // Class names that do not resolve to a name, or that the ClassMap lacks, add nothing.
      if (!name->has_value() || !(*name)->is_name()) continue;
      auto mapped = resolved_entry(walk, *walk.class_map, (*name)->name());
      if (!mapped) return std::unexpected(mapped.error());
      if (mapped->has_value()) append_items(**mapped, limit, candidates);
    }
  }
  std::vector<reader::Object> dictionaries;
  // Every candidate is resolved and only dictionaries stay, so integers in an /A array, such as
  // revision numbers, are dropped.
  for (const auto& candidate : candidates) {
    auto resolved = resolve_walked_optional(walk.document, candidate, depth);
    if (!resolved) return std::unexpected(resolved.error());
    if (resolved->has_value() && (*resolved)->is_dictionary()) dictionaries.push_back(std::move(**resolved));
  }
  return dictionaries;
}

// Runs every per-element check. The language checks, the record of the raw type and its UTF-8 test
// run whatever the demand; the rest needs the structure_elements demand. `type` is the role-mapped
// standard type and is empty for unmapped types. Findings accumulate in walk.summary, and the
// first resolution error is returned with earlier findings left in place.
Result<void> inspect_structure_element(StructureWalk& walk, const reader::Object& element,
                                       std::optional<PdfObjectId> id, std::string_view raw_type,
                                       std::optional<std::string_view> type,
                                       const StructureTraversalContext& context) {
  auto& summary = walk.summary;
  if (auto language = check_language(walk, element, id); !language) return language;
  // Most types repeat: look before inserting, so that only a new type
  // allocates a node.
  std::string type_name(raw_type);
  auto place = summary.structure_types.lower_bound(type_name);
  if (place == summary.structure_types.end() || *place != type_name) {
    summary.structure_types.emplace_hint(place, std::move(type_name));
  }
  if (!is_valid_utf8(raw_type)) {
    summary.invalid_unicode_structure_types.push_back(RuleFailure{"a structure element /S name is not valid UTF-8", id});
  }
  if (!walk.demand.contains(FeatureDemand::structure_elements)) return {};

  // Only the key's presence is checked; its value is neither resolved nor compared with the real
  // parent.
  if (!contains_key(element, "P")) {
    summary.structure_elements_missing_parent.push_back(
        RuleFailure{"a structure element dictionary does not contain the /P parent entry", id});
  }
  // The only check on the type as written: a role-mapped TOCI is judged by
  // its standard type everywhere else.
  if (raw_type == "TOCI" && context.parent_standard_type != "TOC") {
    summary.toci_elements_not_contained_in_toc.push_back(
        RuleFailure{"a TOCI structure element is not contained in a TOC structure element", id});
  }
  auto kids_result = structure_kids(walk, element);
  if (!kids_result) return std::unexpected(kids_result.error());
  const std::vector<StructureKid>& kids = *kids_result;
  // An empty view matches none of the type names below, so an element without a standard type
  // skips every type-specific check.
  const std::string_view standard = type.value_or(std::string_view());

  if (standard == "Form") {
    auto role = attributes_contain_role(walk, element);
    if (!role) return std::unexpected(role.error());
    // The kid search runs only when no PrintField attribute supplies a /Role.
    if (!*role) {
      auto widget = has_one_interactive_child(walk, element);
      if (!widget) return std::unexpected(widget.error());
      if (!*widget) {
        summary.form_elements_without_role_with_invalid_children.push_back(
            RuleFailure{"a Form structure element without a /Role attribute does not have exactly one OBJR child "
                        "identifying a Widget annotation",
                        id});
      }
    }
  }
  check_parent(walk, type, context, id);
  static const KidRule row_rule[] = {{"TR", {"TH", "TD"}, "a TR structure element contains a child other than TH or TD",
                                      &StructureFindings::tr_elements_with_invalid_children}};
  check_kids(walk, standard, kids, id, row_rule);

  check_heading(walk, standard, id);
  // Applies to every element whatever its own type: two or more kids whose standard type is H
  // fail.
  if (count_kids(kids, "H") > 1) {
    summary.structure_elements_with_multiple_h_children.push_back(
        RuleFailure{"a structure element contains more than one H child", id});
  }

  if (standard == "Figure" || standard == "Formula") {
    auto alternative = has_alternative_text(walk, element);
    if (!alternative) return std::unexpected(alternative.error());
    if (!*alternative) {
      // Figure and Formula failures go into separate lists, and the message names the standard
      // type.
      const bool figure = standard == "Figure";
      (figure ? summary.figure_elements_missing_alternative_text : summary.formula_elements_missing_alternative_text)
          .push_back(RuleFailure{format("a {} structure element has neither a non-empty /Alt nor an /ActualText string",
                                        standard),
                                 id});
    }
  }
  static const KidRule toc_rule[] = {{"TOC", {"TOC", "TOCI", "Caption"},
                                      "a TOC structure element contains a child other than TOC, TOCI, or Caption",
                                      &StructureFindings::toc_elements_with_invalid_children}};
  check_kids(walk, standard, kids, id, toc_rule);
  if (standard == "Note") {
    if (auto note = check_note(walk, element, id); !note) return note;
  }
  // TOC and L share the rule that a Caption may only be the first kid; each has its own list.
  if (standard == "TOC" && has_caption_after_first(kids)) {
    summary.toc_elements_with_caption_not_first.push_back(
        RuleFailure{"a TOC structure element contains a Caption child after its first child", id});
  }
  if (standard == "L" && has_caption_after_first(kids)) {
    summary.list_elements_with_caption_not_first.push_back(
        RuleFailure{"an L structure element contains a Caption child after its first child", id});
  }
  static const KidRule list_rules[] = {
      {"L", {"L", "LI", "Caption"}, "an L structure element contains a child other than L, LI, or Caption",
       &StructureFindings::list_elements_with_invalid_children},
      {"LI", {"Lbl", "LBody"}, "an LI structure element contains a child other than Lbl or LBody",
       &StructureFindings::list_items_with_invalid_children},
  };
  check_kids(walk, standard, kids, id, list_rules);
  if (standard == "Table" && walk.demand.reads_table_rules()) {
    if (auto table = inspect_table(walk, element, id); !table) return table;
  }
  static const KidRule section_rules[] = {
      {"THead", {"TR"}, "a THead structure element contains a child other than TR",
       &StructureFindings::thead_elements_with_invalid_children},
      {"TBody", {"TR"}, "a TBody structure element contains a child other than TR",
       &StructureFindings::tbody_elements_with_invalid_children},
      {"TFoot", {"TR"}, "a TFoot structure element contains a child other than TR",
       &StructureFindings::tfoot_elements_with_invalid_children},
  };
  check_kids(walk, standard, kids, id, section_rules);

  // /Lang counts when an ancestor or the element itself has the key; the value is not checked
  // here.
  const bool has_lang = context.parent_has_lang || contains_key(element, "Lang");
  return check_alternate_text_language(walk, element, id, has_lang);
}

}  // namespace vellox::structure_walk
