/*
 * Implements PdfObjectEquivalence. compare resolves both sides and, for a pair of indirect
 * objects, checks and fills the settled_ memo before handing off to compare_resolved.
 * compare_resolved dispatches on kind and calls back into compare for array items and dictionary
 * values, one level deeper each time. Streams are matched first on their dictionaries, with
 * storage entries dropped, and then on decoded bytes from the shared DecodedStreamCache.
 * Resolution and depth errors pass up unchanged, and the first difference found ends the walk with
 * false.
 */
#include "vellox_validation/colour/equivalence.hpp"

#include "vellox_validation/core/pdf_text.hpp"
#include "vellox_validation/document/object_resolution.hpp"

namespace vellox {

namespace {

// A resolved value, or null for a reference that leads nowhere.
Result<reader::Object> resolved_or_null(const reader::Document* document, const reader::Object& value,
                                        std::uint64_t max_depth) {
  // A reference with no target becomes a default Object, so two dangling references agree, and a
  // dangling reference also matches an explicit null.
  auto resolved = resolve_optional(document, value, max_depth);
  if (!resolved) return std::unexpected(resolved.error());
  return resolved->value_or(reader::Object());
}

// These entries only say how the bytes are stored; same_decoded_content compares the decoded bytes
// instead, so a filtered and an unfiltered copy of one stream can agree.
bool is_storage_entry(std::string_view key) { return key == "Filter" || key == "DecodeParms" || key == "Length"; }

}  // namespace

Result<bool> PdfObjectEquivalence::compare(const reader::Object& a, const reader::Object& b, std::uint64_t depth) {
  // depth counts nesting of arrays and dictionaries; each side's reference resolution gets the
  // full max_depth_ on its own.
  if (depth > max_depth_) return std::unexpected(PdfError::reference_depth(max_depth_));
  auto left = resolved_or_null(document_, a, max_depth_);
  if (!left) return std::unexpected(left.error());
  auto right = resolved_or_null(document_, b, max_depth_);
  if (!right) return std::unexpected(right.error());

  auto left_id = left->object_id();
  auto right_id = right->object_id();
  // A direct value on either side has no identity to remember, so it is compared structurally
  // every time it is met.
  if (!left_id || !right_id) return compare_resolved(*left, *right, depth);
  // The same object on both sides is equal without looking inside.
  if (*left_id == *right_id) return true;
  // Ordering the pair lets (5, 9) and (9, 5) share one memo entry.
  auto key = std::minmax(*left_id, *right_id);
  auto found = settled_.find(key);
  if (found != settled_.end()) return found->second;
  // Assumed equal while the comparison runs: meeting the pair again inside
  // itself is a cycle, and a cycle holds no difference of its own.
  settled_.emplace(key, true);
  auto result = compare_resolved(*left, *right, depth);
  if (!result) return result;
  settled_[key] = *result;
  return *result;
}

Result<bool> PdfObjectEquivalence::compare_resolved(const reader::Object& a, const reader::Object& b,
                                                    std::uint64_t depth) {
  using K = reader::ObjectKind;
  if (a.is_number() && b.is_number()) {
    if (a.is_integer() && b.is_integer()) return a.integer_value() == b.integer_value();
    // Two integers compare exactly; any other pair of numbers compares through number_value, so 1
    // and 1.0 agree.
    return a.number_value() == b.number_value();
  }
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case K::Null: return true;
    case K::Boolean: return a.boolean_value() == b.boolean_value();
    case K::Name: return a.name() == b.name();
    // Strings compare by the result of decode_pdf_text_string, not by their raw bytes.
    case K::String: return decode_pdf_text_string(a.string_bytes()) == decode_pdf_text_string(b.string_bytes());
    case K::Array: {
      const std::size_t size = a.array_size();
      if (size != b.array_size()) return false;
      for (std::size_t i = 0; i < size; ++i) {
        auto same = compare(a.array_item(i), b.array_item(i), depth + 1);
        // Returns at the first unequal item or error, passing that result on as it is.
        if (!same || !*same) return same;
      }
      return true;
    }
    case K::Dictionary: return compare_dictionaries(a, b, depth, false);
    case K::Stream: {
      auto same = compare_dictionaries(a.stream_dictionary(), b.stream_dictionary(), depth, true);
      if (!same || !*same) return same;
      return same_decoded_content(a, b);
    }
    default: return false;
  }
}

Result<bool> PdfObjectEquivalence::compare_dictionaries(const reader::Object& a, const reader::Object& b,
                                                        std::uint64_t depth, bool skip_storage_entries) {
  auto present = [&](const reader::Object& dictionary) {
    std::vector<std::pair<std::string, reader::Object>> kept;
    for (auto& [key, value] : dictionary.entries()) {
      // A null value counts as absent, so /Foo null matches a dictionary that has no /Foo.
      if (value.is_null() || (skip_storage_entries && is_storage_entry(key))) continue;
      kept.emplace_back(std::move(key), std::move(value));
    }
    return kept;
  };
  auto left = present(a);
  auto right = present(b);
  if (left.size() != right.size()) return false;
  // Both lists are in key order.
  for (std::size_t i = 0; i < left.size(); ++i) {
    // Relies on entries() giving keys in sorted order, so a different key at the same position
    // means the key sets differ.
    if (left[i].first != right[i].first) return false;
    auto same = compare(left[i].second, right[i].second, depth + 1);
    if (!same || !*same) return same;
  }
  return true;
}

bool PdfObjectEquivalence::same_decoded_content(const reader::Object& a, const reader::Object& b) {
  DecodedStreamCache::Outcome left_scratch, right_scratch;
  const auto& left = streams_.decoded(a, left_scratch);
  // A stream that fails to decode, on either side, makes the pair unequal.
  if (!left) return false;
  const auto& right = streams_.decoded(b, right_scratch);
  return right && *left == *right;
}

}  // namespace vellox
