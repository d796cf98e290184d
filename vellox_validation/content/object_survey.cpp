#include "vellox_validation/content/object_survey.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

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

namespace {

bool is_white(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

bool is_regular(char c) {
  return !is_white(c) && c != '(' && c != ')' && c != '<' && c != '>' && c != '[' && c != ']' && c != '{' &&
         c != '}' && c != '/' && c != '%';
}

bool is_surveyed_name(std::string_view name) {
  return name == "ExtGState" || name == "DeviceN" || name == "Separation";
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether a name written with number-sign escapes (ISO 32000-1 7.3.5), such
// as /ExtG#53tate, spells one of the surveyed names.
bool escaped_name_spells_surveyed(std::string_view text) {
  std::size_t at = 0;
  while ((at = text.find('#', at)) != std::string_view::npos) {
    std::size_t start = at;
    while (start > 0 && is_regular(text[start - 1])) --start;
    std::size_t end = at;
    while (end < text.size() && is_regular(text[end])) ++end;
    if (start > 0 && text[start - 1] == '/' && end - start <= 3 * 10) {
      std::string name;
      for (std::size_t i = start; i < end; ++i) {
        if (text[i] == '#' && i + 2 < end && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
          name.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
          i += 2;
        } else {
          name.push_back(text[i]);
        }
      }
      if (is_surveyed_name(name)) return true;
    }
    at = end > at ? end : at + 1;
  }
  return false;
}

// Whether an object's bytes could hold anything the survey records: one of
// the names it looks for, plainly or with escapes.
bool mentions_surveyed_names(std::string_view text) {
  for (std::string_view needle : {"ExtGState", "DeviceN", "Separation"}) {
    if (text.find(needle) != std::string_view::npos) return true;
  }
  return escaped_name_spells_surveyed(text);
}

// "N G obj" for exactly this object at the start of `text`.
bool starts_with_header(std::string_view text, PdfObjectId id) {
  std::size_t at = 0;
  auto number = [&](std::uint64_t expected) {
    const std::size_t start = at;
    std::uint64_t value = 0;
    while (at < text.size() && at - start < 20 && text[at] >= '0' && text[at] <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(text[at++] - '0');
    }
    return at > start && value == expected;
  };
  auto white = [&] {
    const std::size_t start = at;
    while (at < text.size() && is_white(text[at])) ++at;
    return at > start;
  };
  return number(id.object_number) && white() && number(id.generation) && white() && text.substr(at, 3) == "obj";
}

// The part of an object's bytes that holds its value: up to the stream
// keyword after a stream's dictionary, so that stream data is not searched.
std::string_view value_part(std::string_view text) {
  std::size_t from = 0;
  while (true) {
    const std::size_t keyword = text.find("stream", from);
    if (keyword == std::string_view::npos) return text;
    std::size_t before = keyword;
    while (before > 0 && is_white(text[before - 1])) --before;
    if (before >= 2 && text.substr(before - 2, 2) == ">>") return text.substr(0, keyword);
    from = keyword + 1;
  }
}

// Decides, without parsing, which objects cannot hold anything the survey
// records. Parsing every object of a large file costs far more than looking
// at its bytes; an object whose bytes cannot be located is parsed.
class Prefilter {
 public:
  Prefilter(const reader::Document& document, DecodedStreamCache& streams) : document_(document), streams_(streams) {
    const auto& bytes = document.bytes();
    text_ = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (const reader::XrefEntry& entry : document.xref_entries()) {
      if (entry.type == reader::XrefEntry::Type::InUse) offsets_.push_back(entry.offset);
    }
    std::sort(offsets_.begin(), offsets_.end());
  }

  bool may_hold_surveyed_values(const reader::XrefEntry& entry) {
    if (entry.type == reader::XrefEntry::Type::Compressed) return object_stream_mentions(entry.stream_number);
    if (entry.offset >= text_.size()) return true;
    auto next = std::upper_bound(offsets_.begin(), offsets_.end(), entry.offset);
    const std::size_t end = next == offsets_.end() ? text_.size() : static_cast<std::size_t>(*next);
    std::string_view object = text_.substr(entry.offset, end - entry.offset);
    if (!starts_with_header(object, entry.id)) return true;
    return mentions_surveyed_names(value_part(object));
  }

 private:
  bool object_stream_mentions(std::uint32_t number) {
    auto known = object_streams_.find(number);
    if (known != object_streams_.end()) return known->second;
    bool mentions = true;
    if (auto stream = document_.object(PdfObjectId{number, 0}); stream && stream->is_stream()) {
      DecodedStreamCache::Outcome scratch;
      const auto& decoded = streams_.decoded(*stream, scratch);
      if (decoded) {
        mentions = mentions_surveyed_names(
            std::string_view(reinterpret_cast<const char*>(decoded->data()), decoded->size()));
      }
    }
    object_streams_.emplace(number, mentions);
    return mentions;
  }

  const reader::Document& document_;
  DecodedStreamCache& streams_;
  std::string_view text_;
  std::vector<std::uint64_t> offsets_;
  std::map<std::uint32_t, bool> object_streams_;
};

}  // namespace

Result<ObjectSurvey> survey(const reader::Document& document, const SafetyLimits& limits, DecodedStreamCache& streams,
                            bool parse_afresh) {
  Surveyor surveyor(document, limits);
  Prefilter prefilter(document, streams);
  for (const reader::XrefEntry& entry : document.xref_entries()) {
    if (!prefilter.may_hold_surveyed_values(entry)) continue;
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
      [&] { return survey(context.document(), context.limits, context.run.streams, parse_afresh); });
  if (!built) return std::unexpected(built.error());
  return &*built;
}

}  // namespace vellox::object_survey
