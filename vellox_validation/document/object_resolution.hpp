#pragma once
// Bounded, cycle-safe reading of the object graph. Malformed structure is
// "absent"; only the depth bound (and a missing object for `resolve` itself)
// is an error.

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/object_id.hpp"
#include "vellox_validation/reader/reader.hpp"

namespace vellox {

// The objects visited on one resolution path. Up to eight identities stay
// inline; longer paths spill to the heap once.
class Visited {
 public:
  // True when `id` was not yet present (and is now).
  bool insert(PdfObjectId id);
  bool contains(PdfObjectId id) const;
  std::size_t size() const;
  bool is_spilled() const { return spilled_.has_value(); }

 private:
  std::array<PdfObjectId, 8> inline_{};
  std::uint8_t inline_count_ = 0;
  std::optional<std::vector<PdfObjectId>> spilled_;
};

// Identity of a resource dictionary entry: the referenced object, or, for a
// direct value, the resource name together with the resource dictionary that
// holds it (`owner`, a text naming that dictionary), so that two different
// direct /F1 of two pages stay two resources. Every Indirect key orders
// before every Direct key.
class ResourceKey {
 public:
  static ResourceKey indirect(PdfObjectId id) { return ResourceKey(id); }
  static ResourceKey direct(std::string name, std::string owner = {}) {
    return ResourceKey(DirectName{std::move(name), std::move(owner)});
  }

  std::optional<PdfObjectId> object_id() const;
  bool is_indirect() const { return value_.index() == 0; }
  const std::string* direct_name() const {
    const auto* direct = std::get_if<DirectName>(&value_);
    return direct ? &direct->name : nullptr;
  }
  const std::string* direct_owner() const {
    const auto* direct = std::get_if<DirectName>(&value_);
    return direct ? &direct->owner : nullptr;
  }

  friend std::strong_ordering operator<=>(const ResourceKey& a, const ResourceKey& b);
  friend bool operator==(const ResourceKey& a, const ResourceKey& b) = default;

 private:
  struct DirectName {
    std::string name;
    std::string owner;
    friend bool operator==(const DirectName&, const DirectName&) = default;
  };
  explicit ResourceKey(PdfObjectId id) : value_(id) {}
  explicit ResourceKey(DirectName name) : value_(std::move(name)) {}
  std::variant<PdfObjectId, DirectName> value_;
};

// The document is optional: without one, a direct object resolves to itself
// and a reference is a missing object.
Result<reader::Object> resolve(const reader::Document* document, const reader::Object& object,
                               std::uint64_t max_depth);
// Like resolve, but a missing object is "absent"; only ReferenceDepth is an
// error.
Result<std::optional<reader::Object>> resolve_optional(const reader::Document* document,
                                                       const reader::Object& object, std::uint64_t max_depth);
// Like resolve_optional, for walks that meet each object a few times and
// need not keep it: references are followed with `walked_object`.
Result<std::optional<reader::Object>> resolve_walked_optional(const reader::Document* document,
                                                              const reader::Object& object, std::uint64_t max_depth);

// The dictionary of a dictionary object or of a stream; nothing otherwise.
std::optional<reader::Object> dictionary_based(const reader::Object& object);
// The value of an integer or a real.
std::optional<double> object_number(const reader::Object& object);
// Present with a direct value that is not null (a reference counts without
// being resolved).
bool contains_key(const reader::Object& dictionary, std::string_view key);

Result<bool> has_non_null_entry(const reader::Document* document, std::uint64_t max_depth,
                                const reader::Object& dictionary, std::string_view key);
Result<bool> has_non_empty_string_entry(const reader::Document* document, std::uint64_t max_depth,
                                        const reader::Object& dictionary, std::string_view key);
Result<std::optional<bool>> resolved_bool(const reader::Document* document, std::uint64_t max_depth,
                                          const reader::Object& dictionary, std::string_view key);
Result<std::optional<std::string>> resolved_name(const reader::Document* document, std::uint64_t max_depth,
                                                 const reader::Object& dictionary, std::string_view key);
Result<std::optional<std::int64_t>> resolved_integer(const reader::Document* document, std::uint64_t max_depth,
                                                     const reader::Object& dictionary, std::string_view key);

// Walks up Parent links from `start` looking for `key`; the visitor gets each
// value found and answers a result to stop. Depth and cycles end the walk
// with nothing; it never fails.
template <class T>
using InheritedVisitor = std::function<std::optional<T>(const reader::Object& value)>;

std::optional<reader::Object> walk_inherited_value(const reader::Document* document, const reader::Object& start,
                                                   std::string_view key, std::uint64_t max_depth,
                                                   const std::function<bool(const reader::Object&)>& accept);

template <class T>
std::optional<T> walk_inherited(const reader::Document* document, const reader::Object& start, std::string_view key,
                                std::uint64_t max_depth, const InheritedVisitor<T>& visitor) {
  std::optional<T> result;
  walk_inherited_value(document, start, key, max_depth, [&](const reader::Object& value) {
    result = visitor(value);
    return result.has_value();
  });
  return result;
}

}  // namespace vellox
