/*
 * Inspects the document catalog, its pages and, when asked, every indirect object for the features
 * that the PDF/A and PDF/UA checks need, and appends each finding to a DocumentFeatureSummary.
 * `inspect` builds a one-shot Inspector whose `run` calls its steps in a fixed order. The order
 * matters: `catalog_facts` caches the /Names dictionary for the later steps, and `catalog_entries`
 * sets the DocMDP flag that the closing whole-document pass reads. Every step returns a Result,
 * and the first error ends the run; findings already pushed stay in the summary. Two caches last
 * for one run: verdicts on embedded PDF streams, and the groups listed by shared /Order arrays.
 */
#include "vellox_validation/structure/catalog_features.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "vellox_validation/core/format.hpp"
#include "vellox_validation/core/text.hpp"
#include "vellox_validation/document/file_spec.hpp"
#include "vellox_validation/document/object_resolution.hpp"
#include "vellox_validation/document/stream_decode.hpp"

namespace vellox::catalog_features {

namespace {

using Demand = FeatureDemand;

// The page boundaries ISO 19005-2 6.2.2 bounds to 3..14400 units (ISO 32000-1
// Annex C.2), in the order they are reported.
constexpr std::array<std::string_view, 5> page_boxes = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};

// The bytes allowed on each side of the slash in `is_mime_type`: ASCII letters, digits and + - .
// _. A space, a semicolon or a second slash fails, so "text/plain; charset=utf-8" is not accepted.
bool is_mime_token_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.' || c == '_';
}

// Holds references to the context, the validator and the summary, so it must not outlive them. It
// is built and run once per `inspect` call.
class Inspector {
 public:
  Inspector(const InspectionContext& context, FeatureDemand demand, const EmbeddedPdfValidator& validate_embedded_pdf,
            DocumentFeatureSummary& summary)
      : context_(context), demand_(demand), validate_embedded_pdf_(validate_embedded_pdf), summary_(summary) {}

  // A document with no catalog succeeds with nothing recorded. The whole-document pass always runs
  // last and decides for itself whether it has any work to do.
  Result<void> run() {
    if (!context_.catalog()) return {};
    const reader::Object& catalog = context_.catalog()->dictionary;
    if (auto done = catalog_facts(catalog); !done) return done;
    if (demand_.contains(Demand::optional_content)) {
      if (auto done = optional_content(catalog); !done) return done;
    }
    if (demand_.contains(Demand::embedded_files_pdfa1) || demand_.contains(Demand::file_specs_pdfua1)) {
      if (auto done = embedded_files_name_tree(catalog); !done) return done;
    }
    if (demand_.contains(Demand::catalog_features_pdfa2)) {
      if (auto done = pages(); !done) return done;
      if (auto done = catalog_entries(catalog); !done) return done;
    }
    return whole_document_pass(catalog);
  }

 private:
  const reader::Document& document() const { return context_.document(); }
  std::uint64_t max_depth() const { return context_.limits.max_reference_depth; }
  // Dereferences the catalog without checking it, so it must only be called after `run` has seen
  // that a catalog exists.
  std::optional<PdfObjectId> catalog_id() const { return context_.catalog()->object_id; }

  // An absent value stays absent, with no error. A present one is followed through references up
  // to the configured reference depth.
  Result<std::optional<reader::Object>> resolved(const std::optional<reader::Object>& value) const {
    if (!value) return std::optional<reader::Object>();
    return resolve_optional(&document(), *value, max_depth());
  }
  // Errors and absence pass through unchanged. A present value is handed to `dictionary_based`,
  // and callers treat an empty answer as "not a dictionary".
  Result<std::optional<reader::Object>> resolved_dictionary(const std::optional<reader::Object>& value) const {
    auto object = resolved(value);
    if (!object) return object;
    if (!object->has_value()) return object;
    return dictionary_based(**object);
  }
  // Only a value written as a reference yields an id. Findings about inline objects therefore
  // carry no object.
  static std::optional<PdfObjectId> reference_of(const std::optional<reader::Object>& value) {
    if (value && value->is_reference()) return value->reference_id();
    return std::nullopt;
  }

  // The viewer-preferences id is taken before resolving, so it is recorded even when the target is
  // not a dictionary. /DisplayDocTitle is read only when the preferences resolve to a plain
  // dictionary.
  Result<void> catalog_facts(const reader::Object& catalog) {
    auto preferences_value = catalog.get("ViewerPreferences");
    summary_.viewer_preferences_object_id = reference_of(preferences_value);
    auto preferences = resolved(preferences_value);
    if (!preferences) return std::unexpected(preferences.error());
    if (preferences->has_value() && (*preferences)->is_dictionary()) {
      summary_.viewer_preferences_is_dictionary = true;
      auto title = resolved_bool(&document(), max_depth(), **preferences, "DisplayDocTitle");
      if (!title) return std::unexpected(title.error());
      summary_.display_doc_title = *title;
    }
    summary_.contains_optional_content = contains_key(catalog, "OCProperties");
    auto names = resolved_dictionary(catalog.get("Names"));
    if (!names) return std::unexpected(names.error());
    // Cached for the name-tree walk and the /AlternatePresentations check that run later.
    names_ = *names;
    summary_.contains_embedded_files_name = names_ && names_->get("EmbeddedFiles").has_value();
    return {};
  }

  // ISO 19005-2 6.9: every optional-content configuration has a unique
  // /Name, no /AS, and an /Order that lists every group.
  Result<void> optional_content(const reader::Object& catalog) {
    // Missing or non-dictionary /OCProperties means there is nothing to check.
    auto properties = resolved_dictionary(catalog.get("OCProperties"));
    if (!properties) return std::unexpected(properties.error());
    if (!*properties) return {};
    std::vector<reader::Object> configurations;
    auto default_configuration = resolved_dictionary((*properties)->get("D"));
    if (!default_configuration) return std::unexpected(default_configuration.error());
    // /D comes first in the list, so the index used in messages is its position in that list. With
    // /D present it is configuration 0 and the first usable /Configs entry is 1. Entries that are
    // not dictionaries take no index.
    if (*default_configuration) configurations.push_back(std::move(**default_configuration));
    auto configs = resolved((*properties)->get("Configs"));
    if (!configs) return std::unexpected(configs.error());
    if (configs->has_value() && (*configs)->is_array()) {
      for (std::size_t i = 0; i < (*configs)->array_size(); ++i) {
        auto configuration = resolved_dictionary((*configs)->array_item(i));
        if (!configuration) return std::unexpected(configuration.error());
        if (*configuration) configurations.push_back(std::move(**configuration));
      }
    }
    // Under PDF/A-2 rules, duplicate names and /Order are also checked. Only /OCGs elements
    // written as references count as groups; inline groups are never required in /Order.
    const bool pdfa2 = demand_.contains(Demand::optional_content_pdfa2);
    std::vector<PdfObjectId> groups;
    if (pdfa2) {
      auto ocgs = resolved((*properties)->get("OCGs"));
      if (!ocgs) return std::unexpected(ocgs.error());
      if (ocgs->has_value() && (*ocgs)->is_array()) {
        for (std::size_t i = 0; i < (*ocgs)->array_size(); ++i) {
          reader::Object group = (*ocgs)->array_item(i);
          if (group.is_reference()) groups.push_back(group.reference_id());
        }
      }
    }
    std::set<std::string> names_seen;
    for (std::size_t index = 0; index < configurations.size(); ++index) {
      const reader::Object& configuration = configurations[index];
      auto name_value = resolved(configuration.get("Name"));
      if (!name_value) return std::unexpected(name_value.error());
      std::string name;
      // Only a string /Name counts. A name object or any other kind is reported as a missing name.
      if (name_value->has_value() && (*name_value)->is_string()) name = utf8_lossy((*name_value)->string_bytes());
      if (name.empty()) {
        summary_.optional_content_missing_names.push_back(
            RuleFailure{format("optional-content configuration {} has no nonempty /Name", index), std::nullopt});
      } else if (pdfa2 && !names_seen.insert(name).second) {
        summary_.optional_content_duplicate_names.push_back(RuleFailure{
            format("optional-content configuration {} duplicates /Name {}", index, quoted(name)), std::nullopt});
      }
      auto as = has_non_null_entry(&document(), max_depth(), configuration, "AS");
      if (!as) return std::unexpected(as.error());
      if (*as) {
        summary_.optional_content_as_entries.push_back(
            RuleFailure{format("optional-content configuration {} contains /AS", index), std::nullopt});
      }
      if (!pdfa2) continue;
      // A configuration without /Order is not checked against the groups.
      auto order_value = configuration.get("Order");
      if (!order_value) continue;
      auto order = resolved(order_value);
      if (!order) return std::unexpected(order.error());
      if (!order->has_value()) continue;
      // Configurations often share one /Order array: it is read once.
      const std::set<PdfObjectId>* listed = nullptr;
      std::set<PdfObjectId> direct_listing;
      // The cache is keyed by the reference that names the /Order array. An inline /Order is read
      // again for each configuration.
      const bool shared = order_value->is_reference();
      if (shared) {
        auto known = orders_read_.find(order_value->reference_id());
        if (known != orders_read_.end()) listed = &known->second;
      }
      if (!listed) {
        auto read = references_in_order(**order);
        if (!read) return std::unexpected(read.error());
        if (shared) {
          listed = &orders_read_.emplace(order_value->reference_id(), std::move(*read)).first->second;
        } else {
          direct_listing = std::move(*read);
          listed = &direct_listing;
        }
      }
      // At most one finding per configuration, because the loop stops at the first group that is
      // not listed. With no groups, there is no finding.
      for (PdfObjectId group : groups) {
        if (listed->contains(group)) continue;
        summary_.optional_content_invalid_orders.push_back(
            RuleFailure{format("optional-content configuration {} /Order omits an OCG", index), std::nullopt});
        break;
      }
    }
    return {};
  }

  // Every reference inside an /Order array, nested arrays included. Arrays
  // reached by reference are entered once, with an explicit stack.
  Result<std::set<PdfObjectId>> references_in_order(const reader::Object& order) {
    // Every reference id met goes into `listed`. `entered` makes sure each referenced object is
    // resolved once, so arrays that refer to each other still end the walk. Inline nested arrays
    // are pushed directly, since they cannot form a cycle. Every item visited counts against the
    // object limit. The result is a set, so the visiting order does not matter.
    std::set<PdfObjectId> listed;
    std::set<PdfObjectId> entered;
    std::vector<reader::Object> stack{order};
    std::uint64_t elements = 0;
    while (!stack.empty()) {
      reader::Object array = std::move(stack.back());
      stack.pop_back();
      if (!array.is_array()) continue;
      for (std::size_t i = 0; i < array.array_size(); ++i) {
        if (++elements > context_.limits.max_object_count) {
          return std::unexpected(PdfError::too_many_objects(elements, context_.limits.max_object_count));
        }
        reader::Object item = array.array_item(i);
        if (item.is_array()) {
          stack.push_back(std::move(item));
          continue;
        }
        if (!item.is_reference()) continue;
        const PdfObjectId id = item.reference_id();
        listed.insert(id);
        if (!entered.insert(id).second) continue;
        auto target = resolve_optional(&document(), item, max_depth());
        if (!target) return std::unexpected(target.error());
        // A reference to an array counts both as a listed id and as a nested array whose own items
        // are walked.
        if (target->has_value() && (*target)->is_array()) stack.push_back(std::move(**target));
      }
    }
    return listed;
  }

  // The EmbeddedFiles name tree (ISO 32000-1 7.9.6), walked once with an
  // explicit stack; a node reached again is skipped.
  Result<void> embedded_files_name_tree(const reader::Object&) {
    // Nothing to walk when /Names or its /EmbeddedFiles entry is absent.
    if (!names_) return {};
    auto root_value = names_->get("EmbeddedFiles");
    if (!root_value) return {};
    struct Node {
      reader::Object value;
      // The number of /Kids levels below the root, which has depth 0. Going past the reference
      // depth ends the run with an error.
      std::uint64_t depth;
    };
    std::set<PdfObjectId> visited;
    std::vector<Node> stack{Node{*root_value, 0}};
    std::uint64_t nodes = 0;
    while (!stack.empty()) {
      Node node = std::move(stack.back());
      stack.pop_back();
      if (node.depth > max_depth()) return std::unexpected(PdfError::reference_depth(max_depth()));
      // Only nodes written as references can be met twice, so only those are remembered.
      if (node.value.is_reference() && !visited.insert(node.value.reference_id()).second) continue;
      // Counted after the duplicate check, so each distinct node counts once against the object
      // limit.
      if (++nodes > context_.limits.max_object_count) {
        return std::unexpected(PdfError::too_many_objects(nodes, context_.limits.max_object_count));
      }
      auto dictionary = resolved_dictionary(node.value);
      if (!dictionary) return std::unexpected(dictionary.error());
      if (!*dictionary) continue;
      auto pairs = resolved((*dictionary)->get("Names"));
      if (!pairs) return std::unexpected(pairs.error());
      if (pairs->has_value() && (*pairs)->is_array()) {
        // /Names holds key, value pairs. Starting at 1 and stepping by 2 visits only the values:
        // for 5 elements, i is 1 and then 3, and the unpaired last key is ignored.
        for (std::size_t i = 1; i < (*pairs)->array_size(); i += 2) {
          if (auto done = name_tree_value((*pairs)->array_item(i)); !done) return done;
        }
      }
      auto kids = resolved((*dictionary)->get("Kids"));
      if (!kids) return std::unexpected(kids.error());
      if (kids->has_value() && (*kids)->is_array()) {
        // Kids are pushed in reverse, so they are popped, and their findings recorded, in array
        // order.
        for (std::size_t i = (*kids)->array_size(); i-- > 0;) stack.push_back(Node{(*kids)->array_item(i), node.depth + 1});
      }
    }
    return {};
  }

  // The PDF/UA and PDF/A-1 checks are independent. The PDF/UA check applies only to specifications
  // that have /EF. The finding's object is the value's reference, so an inline specification gets
  // none.
  Result<void> name_tree_value(const reader::Object& value) {
    if (demand_.contains(Demand::file_specs_pdfua1)) {
      auto spec = resolved_dictionary(value);
      if (!spec) return std::unexpected(spec.error());
      if (*spec && contains_key(**spec, "EF")) {
        auto named = file_spec::has_non_empty_f_and_uf(document(), **spec, max_depth());
        if (!named) return std::unexpected(named.error());
        if (!*named) {
          summary_.file_specs_missing_or_empty_f_or_uf.push_back(RuleFailure{
              "embedded-file specification is missing or has an empty /F or /UF", reference_of(value)});
        }
      }
    }
    if (demand_.contains(Demand::embedded_files_pdfa1)) {
      auto embedded = file_spec::inspect(document(), value, "file specification in the EmbeddedFiles name tree",
                                         max_depth());
      if (!embedded) return std::unexpected(embedded.error());
      // `file_spec::inspect` may yield a record; only a record it yields is kept.
      if (*embedded) summary_.file_specs_with_embedded_files.push_back(std::move(**embedded));
    }
    return {};
  }


  // Nothing to check when the context has no page list.
  Result<void> pages() {
    if (!context_.pages()) return {};
    std::size_t page_number = 0;
    for (const PageEntry& entry : *context_.pages()) {
      // Counted before the skips, so page numbers in messages match positions in the page list
      // even when some entries do not resolve.
      ++page_number;
      auto page = entry.resolve(document());
      if (!page) continue;
      auto dictionary = dictionary_based(*page);
      if (!dictionary) continue;
      auto steps = has_non_null_entry(&document(), max_depth(), *dictionary, "PresSteps");
      if (!steps) return std::unexpected(steps.error());
      if (*steps) {
        summary_.pages_with_pres_steps.push_back(
            RuleFailure{format("page {} contains /PresSteps", page_number), entry.object_id()});
      }
      // Each box is looked up through /Parent inheritance. A box found nowhere is skipped, so a
      // page without boxes gives no box finding.
      for (std::string_view box : page_boxes) {
        auto value = inherited_page_entry(*dictionary, box);
        if (!value) return std::unexpected(value.error());
        if (!*value) continue;
        auto valid = is_valid_page_box(**value);
        if (!valid) return std::unexpected(valid.error());
        if (!*valid) {
          summary_.invalid_page_boundaries.push_back(
              RuleFailure{format("page {} has an invalid /{} size", page_number, box), entry.object_id()});
        }
      }
    }
    return {};
  }

  // The entry on the page or its nearest /Parent that has it; a repeated
  // parent or a chain past the reference depth is ReferenceDepth.
  Result<std::optional<reader::Object>> inherited_page_entry(const reader::Object& page, std::string_view key) {
    // A key whose value is null counts as absent, and the lookup moves on to the parent. `level`
    // counts parent steps: with a reference depth of 2, a grandparent that still has /Parent
    // fails. A parent that is not a dictionary ends the lookup with nothing.
    reader::Object current = page;
    std::set<PdfObjectId> visited;
    for (std::uint64_t level = 0;; ++level) {
      if (auto value = current.get(key); value && !value->is_null()) return value;
      auto parent_value = current.get("Parent");
      if (!parent_value) return std::optional<reader::Object>();
      if (level >= max_depth()) return std::unexpected(PdfError::reference_depth(max_depth()));
      if (parent_value->is_reference() && !visited.insert(parent_value->reference_id()).second) {
        return std::unexpected(PdfError::reference_depth(max_depth()));
      }
      auto parent = resolved_dictionary(parent_value);
      if (!parent) return std::unexpected(parent.error());
      if (!*parent) return std::optional<reader::Object>();
      current = std::move(**parent);
    }
  }

  // The box must resolve to an array of four direct numbers. Items are not resolved, so an item
  // written as a reference makes the box invalid.
  Result<bool> is_valid_page_box(const reader::Object& value) {
    auto box = resolve_optional(&document(), value, max_depth());
    if (!box) return std::unexpected(box.error());
    if (!box->has_value() || !(*box)->is_array() || (*box)->array_size() != 4) return false;
    std::array<float, 4> numbers{};
    for (std::size_t i = 0; i < 4; ++i) {
      reader::Object item = (*box)->array_item(i);
      if (!item.is_number()) return false;
      // Converted to float before subtracting, so extents are compared at single precision.
      numbers[i] = static_cast<float>(item.number_value());
    }
    auto in_range = [](float extent) { return extent >= 3.0F && extent <= 14400.0F; };
    // The width |x2 − x1| and the height |y2 − y1| must both lie within 3..14400, inclusive. [0 0
    // 612 792] passes; [0 0 2 792] fails on its width of 2.
    return in_range(std::fabs(numbers[2] - numbers[0])) && in_range(std::fabs(numbers[3] - numbers[1]));
  }

  // ISO 19005-2 6.1.12, 6.1.13, 6.11 and 6.12.
  Result<void> catalog_entries(const reader::Object& catalog) {
    auto requirements = has_non_null_entry(&document(), max_depth(), catalog, "Requirements");
    if (!requirements) return std::unexpected(requirements.error());
    if (*requirements) {
      summary_.catalog_with_requirements.push_back(RuleFailure{"document catalog contains /Requirements", catalog_id()});
    }
    // Presence alone is tested, without resolving; `get` answers null-valued keys too. The finding
    // names the /Names reference, not the catalog.
    if (names_ && names_->get("AlternatePresentations")) {
      summary_.catalog_with_alternate_presentations.push_back(
          RuleFailure{"document name dictionary contains /AlternatePresentations", reference_of(catalog.get("Names"))});
    }
    auto rendering = resolved(catalog.get("NeedsRendering"));
    if (!rendering) return std::unexpected(rendering.error());
    // Passes only when the entry is absent, null, or the boolean false. True, or any non-boolean
    // such as the integer 0, is reported.
    if (rendering->has_value() && !(*rendering)->is_null() &&
        !((*rendering)->is_boolean() && !(*rendering)->boolean_value())) {
      summary_.catalog_with_needs_rendering.push_back(
          RuleFailure{"document catalog contains a non-false /NeedsRendering value", catalog_id()});
    }
    auto perms_value = catalog.get("Perms");
    auto perms = resolved_dictionary(perms_value);
    if (!perms) return std::unexpected(perms.error());
    if (*perms) {
      // At most one finding per permissions dictionary, whatever number of keys it has that are
      // not allowed.
      for (const std::string& key : (*perms)->keys()) {
        if (key == "UR3" || key == "DocMDP") continue;
        summary_.permissions_with_invalid_keys.push_back(RuleFailure{
            "permissions dictionary contains a key other than /UR3 or /DocMDP", reference_of(perms_value)});
        break;
      }
      // Set from the key's presence, null included. It decides whether the whole-document pass
      // looks at signature references.
      has_doc_mdp_ = (*perms)->get("DocMDP").has_value();
    }
    auto acro_form_value = catalog.get("AcroForm");
    auto acro_form = resolved_dictionary(acro_form_value);
    if (!acro_form) return std::unexpected(acro_form.error());
    // /XFA is reported even when its value is null.
    if (*acro_form && (*acro_form)->get("XFA")) {
      summary_.acro_forms_with_xfa.push_back(
          RuleFailure{"the catalog AcroForm contains /XFA", reference_of(acro_form_value)});
    }
    return {};
  }

  // One pass over every indirect object for what only such a pass finds:
  // signature references (with DocMDP), /AF associations and embedded-file
  // file specs. The objects are parsed transiently so that memory does
  // not grow with the document.
  Result<void> whole_document_pass(const reader::Object& catalog) {
    const bool specs = demand_.contains(Demand::embedded_file_specs);
    const bool associations = demand_.contains(Demand::associated_files_pdfa3);
    // `has_doc_mdp_` is set only by `catalog_entries`, so signature references are checked only
    // when the PDF/A-2 catalog features are demanded.
    const bool references = has_doc_mdp_;
    if (!specs && !associations && !references) return {};
    std::set<PdfObjectId> associated;
    if (associations) {
      // Direct /AF associations are gathered first. The table pass adds more, and specifications
      // are judged only after the loop, because the /AF that names a specification may sit in an
      // object later in the table.
      if (auto done = direct_associations(catalog, associated); !done) return done;
    }
    std::vector<PdfObjectId> embedded_specs;
    // Only dictionaries with one of these keys matter here.
    reader::ObjectQuery query;
    // `may_match` answers false only when an object surely has none of these keys, so every
    // candidate is still checked below.
    if (references) query.keys.push_back("Reference");
    if (associations) query.keys.push_back("AF");
    if (specs) query.keys.push_back("EF");
    for (const reader::XrefEntry& entry : document().xref_entries()) {
      if (!document().may_match(entry.id, query)) continue;
      // A transient object is not kept, and its strings are not decrypted. That is why
      // `embedded_file_spec` fetches the kept object again later.
      auto object = document().transient_object(entry.id);
      if (!object) continue;
      auto dictionary = dictionary_based(*object);
      if (!dictionary) continue;
      // Signature references are taken only from plain dictionaries, not from stream dictionaries.
      if (references && object->is_dictionary()) {
        if (auto done = signature_references(*dictionary, entry.id); !done) return done;
      }
      if (associations) {
        if (auto af = dictionary->get("AF")) {
          if (auto done = collect_associated_file_spec_ids(document(), *af, max_depth(), associated); !done) {
            return done;
          }
        }
      }
      if (specs) {
        auto embedded = has_non_null_entry(&document(), max_depth(), *dictionary, "EF");
        if (!embedded) return std::unexpected(embedded.error());
        // Only ids are collected, so memory grows with the number of specifications, not with
        // their contents.
        if (*embedded) embedded_specs.push_back(entry.id);
      }
    }
    for (PdfObjectId id : embedded_specs) {
      if (auto done = embedded_file_spec(id, associated); !done) return done;
    }
    return {};
  }

  // /AF of the catalog, the pages and their annotations, also when they are
  // written inline.
  Result<void> direct_associations(const reader::Object& catalog, std::set<PdfObjectId>& associated) {
    auto collect = [&](const reader::Object& dictionary) -> Result<void> {
      auto af = dictionary.get("AF");
      if (!af) return {};
      return collect_associated_file_spec_ids(document(), *af, max_depth(), associated);
    };
    // The catalog's /AF comes first, then each page's, then each annotation's. Annotations that
    // are not dictionaries are skipped, and ids met twice merely repeat in the set.
    if (auto done = collect(catalog); !done) return done;
    if (!context_.pages()) return {};
    for (const PageEntry& entry : *context_.pages()) {
      auto page = entry.resolve(document());
      if (!page) continue;
      auto dictionary = dictionary_based(*page);
      if (!dictionary) continue;
      if (auto done = collect(*dictionary); !done) return done;
      auto annots = resolved(dictionary->get("Annots"));
      if (!annots) return std::unexpected(annots.error());
      if (!annots->has_value() || !(*annots)->is_array()) continue;
      for (std::size_t i = 0; i < (*annots)->array_size(); ++i) {
        auto annotation = resolved_dictionary((*annots)->array_item(i));
        if (!annotation) return std::unexpected(annotation.error());
        if (*annotation) {
          if (auto done = collect(**annotation); !done) return done;
        }
      }
    }
    return {};
  }

  // ISO 19005-2 6.4.2: with DocMDP, a signature reference carries no digest.
  Result<void> signature_references(const reader::Object& dictionary, PdfObjectId id) {
    auto references = resolved(dictionary.get("Reference"));
    if (!references) return std::unexpected(references.error());
    if (!references->has_value() || !(*references)->is_array()) return {};
    for (std::size_t i = 0; i < (*references)->array_size(); ++i) {
      reader::Object item = (*references)->array_item(i);
      auto reference = resolved_dictionary(item);
      if (!reference) return std::unexpected(reference.error());
      if (!*reference) continue;
      // The presence of any one of the three keys is enough, null values included.
      if ((*reference)->get("DigestLocation") || (*reference)->get("DigestMethod") || (*reference)->get("DigestValue")) {
        summary_.signature_refs_with_digest_keys.push_back(
            RuleFailure{"signature reference contains a forbidden digest key in the presence of DocMDP",
                        item.is_reference() ? item.reference_id() : id});
      }
    }
    return {};
  }

  Result<void> embedded_file_spec(PdfObjectId id, const std::set<PdfObjectId>& associated) {
    // The kept object: its strings are decrypted.
    auto object = document().object(id);
    if (!object) return {};
    auto spec = dictionary_based(*object);
    if (!spec) return {};
    const bool pdfa2 = demand_.contains(Demand::catalog_features_pdfa2);
    // Both keys must be present; null values count as present here. The PDF/UA check below also
    // wants them nonempty.
    if (pdfa2 && !(spec->get("F") && spec->get("UF"))) {
      summary_.file_specs_missing_f_or_uf.push_back(RuleFailure{"embedded-file specification is missing /F or /UF", id});
    }
    if (demand_.contains(Demand::file_specs_pdfua1)) {
      auto named = file_spec::has_non_empty_f_and_uf(document(), *spec, max_depth());
      if (!named) return std::unexpected(named.error());
      if (!*named) {
        summary_.file_specs_missing_or_empty_f_or_uf.push_back(
            RuleFailure{"embedded-file specification is missing or has an empty /F or /UF", id});
      }
    }
    const bool pdfa3 = demand_.contains(Demand::associated_files_pdfa3);
    if (pdfa3) {
      if (!spec->get("AFRelationship")) {
        summary_.file_specs_missing_af_relationship.push_back(
            RuleFailure{"associated-file specification is missing /AFRelationship", id});
      }
      // A specification counts as associated only when some /AF named its own object id.
      if (!associated.contains(id)) {
        summary_.file_specs_not_associated.push_back(
            RuleFailure{"embedded-file specification is not referenced by an /AF association", id});
      }
    }
    if (!pdfa2) return {};
    auto files = resolved_dictionary(spec->get("EF"));
    if (!files) return std::unexpected(files.error());
    if (!*files) return {};
    // Each key is judged separately, and values that are not streams are skipped. A stream named
    // by both keys is judged once, through `verdicts_`.
    for (std::string_view key : {std::string_view("F"), std::string_view("UF")}) {
      auto stream = resolved((*files)->get(key));
      if (!stream) return std::unexpected(stream.error());
      if (!stream->has_value() || !(*stream)->is_stream()) continue;
      if (pdfa3) {
        auto subtype = resolved_name(&document(), max_depth(), (*stream)->stream_dictionary(), "Subtype");
        if (!subtype) return std::unexpected(subtype.error());
        // An absent /Subtype, or one that is not of the form type/subtype, is reported.
        if (!*subtype || !is_mime_type(**subtype)) {
          summary_.embedded_files_with_invalid_mime.push_back(
              RuleFailure{format("embedded-file stream /{} has no valid MIME /Subtype", key), id});
        }
      }
      if (demand_.contains(Demand::embedded_files_pdfa2)) {
        auto conforming = embedded_pdf_conforms(**stream);
        if (!conforming) return std::unexpected(conforming.error());
        if (!*conforming) {
          summary_.embedded_files_not_pdfa.push_back(RuleFailure{
              format("embedded-file stream /{} is not a valid PDF/A-1 or PDF/A-2 document", key), id});
        }
      }
    }
    return {};
  }

  // ISO 19005-2 6.8: an embedded file is itself PDF/A-1 or PDF/A-2. Each
  // stream is judged once per run, however many file specs or keys
  // name it; its decoded bytes and the nested runs spend this run's budget.
  Result<bool> embedded_pdf_conforms(const reader::Object& stream) {
    // Keyed by the stream's object id. A stream without an id is judged on every call, and errors
    // are never cached.
    auto id = stream.object_id();
    if (id) {
      auto known = verdicts_.find(*id);
      if (known != verdicts_.end()) return known->second;
    }
    auto verdict = judge_embedded_pdf(stream);
    if (verdict && id) verdicts_.emplace(*id, *verdict);
    return verdict;
  }

  Result<bool> judge_embedded_pdf(const reader::Object& stream) {
    const std::uint64_t limit = context_.limits.max_decoded_stream_size;
    auto decoded = decode_stream(stream, limit);
    if (!decoded) {
      // Passing the decode limit ends the run. Any other decode failure just means the file is not
      // a conforming PDF.
      if (decoded.error().limit_exceeded) return std::unexpected(PdfError::content_decode_limit(limit));
      return false;
    }
    // The decoded size is charged to the run's stream budget before any check, and a failed charge
    // ends the run.
    if (auto charged = context_.run.streams.charge(decoded->size()); !charged) {
      return std::unexpected(charged.error());
    }
    // The signature must start at byte 0, so a file with leading bytes before "%PDF-" fails.
    constexpr std::string_view signature = "%PDF-";
    if (decoded->size() < signature.size() ||
        !std::equal(signature.begin(), signature.end(), decoded->begin())) {
      return false;
    }
    // Inside an embedded file's own run there is no validator: files
    // embedded two levels down are not opened again.
    if (!validate_embedded_pdf_) return true;
    const std::span<const std::uint8_t> bytes(*decoded);
    auto as_pdfa1 = validate_embedded_pdf_(bytes, ValidationProfile::PdfA1b);
    // PDF/A-1b is tried first; an error or a pass is returned as it stands. Otherwise the PDF/A-2b
    // run decides, so a file that fails 1b but passes 2b conforms.
    if (!as_pdfa1 || *as_pdfa1) return as_pdfa1;
    return validate_embedded_pdf_(bytes, ValidationProfile::PdfA2b);
  }

  const InspectionContext& context_;
  FeatureDemand demand_;
  const EmbeddedPdfValidator& validate_embedded_pdf_;
  DocumentFeatureSummary& summary_;
  // Set by `catalog_facts`; empty when /Names is absent or is not a dictionary.
  std::optional<reader::Object> names_;
  bool has_doc_mdp_ = false;
  // Embedded-PDF verdicts for this run, keyed by stream id.
  std::map<PdfObjectId, bool> verdicts_;
  // The references listed by each shared /Order array, keyed by the reference that names it.
  // Pointers into this map stay valid across inserts.
  std::map<PdfObjectId, std::set<PdfObjectId>> orders_read_;
};

}  // namespace

Result<void> inspect(const InspectionContext& context, FeatureDemand demand,
                     const EmbeddedPdfValidator& validate_embedded_pdf, DocumentFeatureSummary& summary) {
  // A fresh Inspector per call, so neither cache carries over between calls.
  return Inspector(context, demand, validate_embedded_pdf, summary).run();
}

bool is_mime_type(std::string_view text) {
  // Splits at the first slash, so a second slash lands in the subtype and fails there.
  // "text/plain" passes; "/pdf" and "text/" fail because one side is empty.
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view type = text.substr(0, slash);
  const std::string_view subtype = text.substr(slash + 1);
  if (type.empty() || subtype.empty()) return false;
  return std::all_of(type.begin(), type.end(), is_mime_token_byte) &&
         std::all_of(subtype.begin(), subtype.end(), is_mime_token_byte);
}

Result<void> collect_associated_file_spec_ids(const reader::Document& document, const reader::Object& af,
                                              std::uint64_t max_reference_depth, std::set<PdfObjectId>& ids) {
  // An inline array records the id of each element written as a reference; its inline elements are
  // ignored. An inline non-array records nothing.
  reader::Object value = af;
  if (af.is_reference()) {
    // An /AF written as a reference to an array associates the array's
    // elements; a reference to anything else names the file spec.
    auto resolved = resolve_optional(&document, af, max_reference_depth);
    if (!resolved) return std::unexpected(resolved.error());
    // A reference that does not resolve, or that resolves to something other than an array,
    // records its own id as the file specification.
    if (!resolved->has_value() || !(*resolved)->is_array()) {
      ids.insert(af.reference_id());
      return {};
    }
    value = std::move(**resolved);
  }
  if (!value.is_array()) return {};
  for (std::size_t i = 0; i < value.array_size(); ++i) {
    reader::Object item = value.array_item(i);
    // Elements are recorded by reference id without being resolved.
    if (item.is_reference()) ids.insert(item.reference_id());
  }
  return {};
}

}  // namespace vellox::catalog_features
