#include "vellox_validation/content/object_survey.hpp"

#include <set>

#include "vellox_validation/document/object_resolution.hpp"

namespace vellox::object_survey {

namespace {

class Surveyor {
 public:
  Surveyor(const reader::Document& document, const SafetyLimits& limits) : document_(document), limits_(limits) {}

  Result<void> visit(PdfObjectId id, const reader::Object& object) {
    pending_.push_back(Pending{object.is_stream() ? object.stream_dictionary() : object, 0, false, id});
    while (!pending_.empty()) {
      Pending next = std::move(pending_.back());
      pending_.pop_back();
      if (next.value.is_array()) {
        visit_array(next);
      } else if (next.value.is_dictionary()) {
        if (auto done = visit_dictionary(next); !done) return done;
      }
    }
    return {};
  }

  ObjectSurvey take() { return std::move(survey_); }

 private:
  struct Pending {
    reader::Object value;
    std::uint64_t depth = 0;
    bool in_extgstate_resources = false;  // a value of an /ExtGState sub-dictionary
    std::optional<PdfObjectId> id;        // only for the object itself
  };

  void push_child(const reader::Object& value, const Pending& parent, bool in_extgstate_resources = false) {
    if (!value.is_array() && !value.is_dictionary()) return;
    // Direct nesting is bounded by the reader as well; deeper values are
    // left alone rather than failing the run.
    if (parent.depth >= limits_.max_reference_depth) return;
    pending_.push_back(Pending{value, parent.depth + 1, in_extgstate_resources, std::nullopt});
  }

  void visit_array(const Pending& at) {
    const reader::Object& array = at.value;
    const std::size_t size = array.array_size();
    if (size >= 4) {
      reader::Object family = array.array_item(0);
      if (family.is_name("DeviceN")) survey_.devicen_spaces.push_back(SurveyedObject{at.id, array});
      if (family.is_name("Separation")) survey_.separation_spaces.push_back(SurveyedObject{at.id, array});
    }
    for (std::size_t i = 0; i < size; ++i) push_child(array.array_item(i), at);
  }

  Result<void> visit_dictionary(const Pending& at) {
    const reader::Object& dictionary = at.value;
    auto type = dictionary.get("Type");
    if (at.in_extgstate_resources || (type && type->is_name("ExtGState"))) record_extgstate(at.id, dictionary);
    for (const auto& [key, value] : dictionary.entries()) {
      if (key == "ExtGState") {
        if (auto done = visit_extgstate_resources(value, at); !done) return done;
      } else {
        push_child(value, at);
      }
    }
    return {};
  }

  // The values of an /ExtGState resource sub-dictionary are graphics-state
  // dictionaries whether or not they say so.
  Result<void> visit_extgstate_resources(const reader::Object& value, const Pending& at) {
    auto resources = resolve_optional(&document_, value, limits_.max_reference_depth);
    if (!resources) return std::unexpected(resources.error());
    if (!*resources || !(*resources)->is_dictionary()) return {};
    for (const auto& [name, entry] : (*resources)->entries()) {
      if (!entry.is_reference()) {
        push_child(entry, at, true);
        continue;
      }
      auto state = resolve_optional(&document_, entry, limits_.max_reference_depth);
      if (!state) return std::unexpected(state.error());
      if (*state && (*state)->is_dictionary()) record_extgstate(entry.reference_id(), **state);
    }
    return {};
  }

  void record_extgstate(std::optional<PdfObjectId> id, const reader::Object& dictionary) {
    if (id && !recorded_extgstates_.insert(*id).second) return;
    survey_.extgstates.push_back(SurveyedObject{id, dictionary});
  }

  const reader::Document& document_;
  const SafetyLimits& limits_;
  std::vector<Pending> pending_;
  std::set<PdfObjectId> recorded_extgstates_;
  ObjectSurvey survey_;
};

}  // namespace

Result<ObjectSurvey> survey(const reader::Document& document, const SafetyLimits& limits, bool parse_afresh) {
  Surveyor surveyor(document, limits);
  for (const reader::XrefEntry& entry : document.xref_entries()) {
    // Each object is looked at once: a fresh parse keeps the reader from
    // holding every dictionary of the file.
    auto object = parse_afresh ? document.transient_object(entry.id) : document.object(entry.id);
    if (!object) continue;
    if (auto done = surveyor.visit(entry.id, *object); !done) return std::unexpected(done.error());
  }
  return surveyor.take();
}

Result<const ObjectSurvey*> of_run(const InspectionContext& context) {
  // Strings of freshly parsed objects are not decrypted, and the survey's
  // Separation definitions are compared by value: an encrypted document is
  // read through the reader's kept objects.
  const bool parse_afresh = !context.normalized().encrypted;
  auto& built = context.run.indexes.get_or_build<Result<ObjectSurvey>>(
      [&] { return survey(context.document(), context.limits, parse_afresh); });
  if (!built) return std::unexpected(built.error());
  return &*built;
}

}  // namespace vellox::object_survey
