/*
 * Implements bounded reference resolution and the dictionary-entry getters built on it.
 * resolve_with follows a reference chain, recording each id in a Visited so that a cycle ends in
 * the depth error instead of looping. The getters resolve one entry through resolve_optional and
 * turn a wrong type into nothing. walk_inherited_value climbs /Parent links under its own Visited
 * and round bound. ResourceKey ordering and Visited's inline-then-heap storage are defined here
 * too.
 */
#include "vellox_validation/document/object_resolution.hpp"

#include <algorithm>

namespace vellox {

bool Visited::contains(PdfObjectId id) const {
  // Once spilled, the vector holds every id, including the eight that were inline, so only it is
  // searched.
  if (spilled_) return std::find(spilled_->begin(), spilled_->end(), id) != spilled_->end();
  return std::find(inline_.begin(), inline_.begin() + inline_count_, id) != inline_.begin() + inline_count_;
}

bool Visited::insert(PdfObjectId id) {
  // A duplicate is rejected before storing, so no id is ever held twice.
  if (contains(id)) return false;
  if (spilled_) {
    spilled_->push_back(id);
  } else if (inline_count_ < inline_.size()) {
    inline_[inline_count_++] = id;
  } else {
    // On the ninth id the eight inline ids are copied out with room for sixteen; from then on
    // inline_ is never read again.
    std::vector<PdfObjectId> spilled;
    spilled.reserve(inline_.size() * 2);
    spilled.assign(inline_.begin(), inline_.end());
    spilled.push_back(id);
    spilled_ = std::move(spilled);
  }
  return true;
}

std::size_t Visited::size() const { return spilled_ ? spilled_->size() : inline_count_; }

std::optional<PdfObjectId> ResourceKey::object_id() const {
  if (const auto* id = std::get_if<PdfObjectId>(&value_)) return *id;
  return std::nullopt;
}

std::strong_ordering operator<=>(const ResourceKey& a, const ResourceKey& b) {
  // Variant index 0 is PdfObjectId, so every indirect key sorts before every direct key.
  if (a.value_.index() != b.value_.index()) return a.value_.index() <=> b.value_.index();
  if (a.is_indirect()) return std::get<PdfObjectId>(a.value_) <=> std::get<PdfObjectId>(b.value_);
  const auto& left = std::get<ResourceKey::DirectName>(a.value_);
  const auto& right = std::get<ResourceKey::DirectName>(b.value_);
  // Direct keys order by name, then by owner, so ("F1", owner "b") sorts before ("F2", owner "a").
  if (int order = left.name.compare(right.name); order != 0) return order <=> 0;
  return left.owner.compare(right.owner) <=> 0;
}

namespace {

// Follows references with `fetch` (the reader's kept or walked objects).
template <class Fetch>
Result<reader::Object> resolve_with(const reader::Object& object, std::uint64_t max_depth, Fetch&& fetch) {
  Visited visited;
  reader::Object current = object;
  // A chain of exactly max_depth references resolves; the loop runs
  // max_depth + 1 times (saturating for the unlimited value).
  const std::uint64_t rounds = max_depth == UINT64_MAX ? UINT64_MAX : max_depth + 1;
  for (std::uint64_t round = 0; round < rounds; ++round) {
    if (!current.is_reference()) return current;
    PdfObjectId id = current.reference_id();
    // Meeting an id again means a cycle, which is reported as the depth error because it could
    // otherwise only end at the bound.
    if (!visited.insert(id)) return std::unexpected(PdfError::reference_depth(max_depth));
    std::optional<reader::Object> found = fetch(id);
    // A missing object, or any reference when there is no document, is an UnexpectedObject error,
    // which as_optional turns into absent.
    if (!found) return std::unexpected(PdfError::unexpected_object("missing indirect object"));
    current = std::move(*found);
  }
  return std::unexpected(PdfError::reference_depth(max_depth));
}

// Only ReferenceDepth survives as an error; every other error becomes an empty optional.
Result<std::optional<reader::Object>> as_optional(Result<reader::Object> resolved) {
  if (resolved) return std::optional<reader::Object>(std::move(*resolved));
  if (resolved.error().kind() == PdfErrorKind::ReferenceDepth) return std::unexpected(resolved.error());
  return std::optional<reader::Object>();
}

}  // namespace

Result<reader::Object> resolve(const reader::Document* document, const reader::Object& object,
                               std::uint64_t max_depth) {
  return resolve_with(object, max_depth, [&](PdfObjectId id) -> std::optional<reader::Object> {
    // With a null document a direct object still returns unchanged on the first round, and only a
    // reference fails.
    return document ? document->object(id) : std::nullopt;
  });
}

Result<std::optional<reader::Object>> resolve_optional(const reader::Document* document, const reader::Object& object,
                                                       std::uint64_t max_depth) {
  return as_optional(resolve(document, object, max_depth));
}

Result<std::optional<reader::Object>> resolve_walked_optional(const reader::Document* document,
                                                              const reader::Object& object, std::uint64_t max_depth) {
  return as_optional(resolve_with(object, max_depth, [&](PdfObjectId id) -> std::optional<reader::Object> {
    // walked_object is used instead of object; the loop, bound and errors are the same as
    // resolve's.
    return document ? document->walked_object(id) : std::nullopt;
  }));
}

std::optional<reader::Object> dictionary_based(const reader::Object& object) {
  if (object.is_dictionary()) return object;
  if (object.is_stream()) return object.stream_dictionary();
  return std::nullopt;
}

std::optional<double> object_number(const reader::Object& object) {
  if (!object.is_number()) return std::nullopt;
  return object.number_value();
}

// An explicit null counts as absent, but an unresolved reference counts as present even if it
// points to null.
bool contains_key(const reader::Object& dictionary, std::string_view key) {
  auto value = dictionary.get(key);
  return value && !value->is_null();
}

namespace {

// The resolved value of an entry; absent for a missing key or object.
Result<std::optional<reader::Object>> resolved_entry(const reader::Document* document, std::uint64_t max_depth,
                                                     const reader::Object& dictionary, std::string_view key) {
  auto value = dictionary.get(key);
  if (!value) return std::optional<reader::Object>();
  return resolve_optional(document, *value, max_depth);
}

}  // namespace

Result<bool> has_non_null_entry(const reader::Document* document, std::uint64_t max_depth,
                                const reader::Object& dictionary, std::string_view key) {
  auto value = resolved_entry(document, max_depth, dictionary, key);
  if (!value) return std::unexpected(value.error());
  // Unlike contains_key, references are resolved here, so a reference to null gives false.
  return value->has_value() && !(*value)->is_null();
}

Result<bool> has_non_empty_string_entry(const reader::Document* document, std::uint64_t max_depth,
                                        const reader::Object& dictionary, std::string_view key) {
  auto value = resolved_entry(document, max_depth, dictionary, key);
  if (!value) return std::unexpected(value.error());
  // An empty string counts the same as a missing entry or a value that is not a string.
  return value->has_value() && (*value)->is_string() && !(*value)->string_bytes().empty();
}

Result<std::optional<bool>> resolved_bool(const reader::Document* document, std::uint64_t max_depth,
                                          const reader::Object& dictionary, std::string_view key) {
  auto value = resolved_entry(document, max_depth, dictionary, key);
  if (!value) return std::unexpected(value.error());
  // A wrong type gives an empty optional, not an error; only the depth bound fails.
  if (!value->has_value() || !(*value)->is_boolean()) return std::optional<bool>();
  return std::optional<bool>((*value)->boolean_value());
}

Result<std::optional<std::string>> resolved_name(const reader::Document* document, std::uint64_t max_depth,
                                                 const reader::Object& dictionary, std::string_view key) {
  auto value = resolved_entry(document, max_depth, dictionary, key);
  if (!value) return std::unexpected(value.error());
  if (!value->has_value() || !(*value)->is_name()) return std::optional<std::string>();
  return std::optional<std::string>((*value)->name());
}

Result<std::optional<std::int64_t>> resolved_integer(const reader::Document* document, std::uint64_t max_depth,
                                                     const reader::Object& dictionary, std::string_view key) {
  auto value = resolved_entry(document, max_depth, dictionary, key);
  if (!value) return std::unexpected(value.error());
  // Only an integer object counts; a real such as 3.0 gives nothing.
  if (!value->has_value() || !(*value)->is_integer()) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>((*value)->integer_value());
}

std::optional<reader::Object> walk_inherited_value(const reader::Document* document, const reader::Object& start,
                                                   std::string_view key, std::uint64_t max_depth,
                                                   const std::function<bool(const reader::Object&)>& accept) {
  reader::Object current = start;
  Visited visited;
  // The start counts as a round, so max_depth 1 examines the start and one parent; the grandparent
  // is never checked.
  const std::uint64_t rounds = max_depth == UINT64_MAX ? UINT64_MAX : max_depth + 1;
  for (std::uint64_t round = 0; round < rounds; ++round) {
    if (auto value = current.get(key)) {
      // A value that accept rejects does not stop the walk; the search goes on to the parent.
      if (accept(*value)) return value;
    }
    auto parent = current.get("Parent");
    if (!parent) return std::nullopt;
    // Only references are tracked, and revisiting one ends the walk with nothing.
    if (parent->is_reference() && !visited.insert(parent->reference_id())) return std::nullopt;
    auto resolved = resolve_optional(document, *parent, max_depth);
    // A depth error from resolve_optional also ends the walk silently, so this function never
    // fails.
    if (!resolved || !resolved->has_value()) return std::nullopt;
    auto dictionary = dictionary_based(**resolved);
    // A parent that resolves to neither a dictionary nor a stream ends the walk.
    if (!dictionary) return std::nullopt;
    current = std::move(*dictionary);
  }
  return std::nullopt;
}

}  // namespace vellox
