/*
 * Checks the values of indirect objects against the PDF/A implementation limits and appends the
 * object's id to a summary list once for each value that breaks a limit. There are two walkers:
 * one for values built by the byte-level scanner, and one for objects from the reader. Both use an
 * explicit stack instead of recursion, so deeply nested input cannot exhaust the call stack. The
 * raw walk also records hexadecimal-string flags and counts a dictionary's entries only after
 * repeated keys collapse. The reader walk stops descending at `max_depth` and judges reals after
 * narrowing them to float.
 */
#include "vellox_validation/syntax/object_limits.hpp"

#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "vellox_validation/syntax/syntax.hpp"
#include "vellox_validation/core/findings.hpp"

namespace vellox {
namespace object_limits {
namespace {

using RawValueEntry = std::pair<std::string, syntax::RawValue>;

// ISO 32000-1 Annex C, Table C.1, as ISO 19005-1 6.1.12 and ISO 19005-2
// 6.1.13 adopt it.
constexpr std::int64_t min_integer = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t max_integer = std::numeric_limits<std::int32_t>::max();
constexpr double max_real_pdfa_1 = 32767.0;
constexpr double max_real_pdfa_2 = 3.403e38;
constexpr double min_real_pdfa_2 = 1.175e-38;
constexpr std::size_t max_string_length = 65535;
constexpr std::size_t max_string_length_pdfa_2 = 32767;
constexpr std::size_t max_name_length = 127;
constexpr std::size_t max_array_length = 8191;
constexpr std::size_t max_dictionary_entries = 4095;

// A length above 32767 but not above 65535 lands only in the PDF/A-2 list; a length above 65535
// lands in both lists.
void check_string_length(std::size_t length, PdfObjectId id, ObjectLimitsSummary& summary) {
  if (length > max_string_length) summary.overlong_strings.push_back(id);
  if (length > max_string_length_pdfa_2) summary.overlong_strings_pdfa_2.push_back(id);
}

// The pairs of a raw dictionary that remain when a repeated key keeps only
// its last occurrence.
std::vector<const RawValueEntry*> effective_entries(const std::vector<RawValueEntry>& pairs) {
  std::vector<const RawValueEntry*> result;
  // Small dictionaries use a quadratic scan, which needs no hash map. Pair i survives only if no
  // later pair has the same key, so the keys A, B, A yield B and then the second A, in source
  // order.
  if (pairs.size() <= 16) {
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      bool repeated_later = false;
      for (std::size_t j = i + 1; j < pairs.size() && !repeated_later; ++j) repeated_later = pairs[j].first == pairs[i].first;
      if (!repeated_later) result.push_back(&pairs[i]);
    }
    return result;
  }
  // The string_view keys point into the strings of `pairs` and stay valid for the whole call; each
  // key maps to its highest index.
  std::unordered_map<std::string_view, std::size_t> last;
  last.reserve(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) last[pairs[i].first] = i;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // Every key was inserted above, so operator[] only looks up here and never adds an entry.
    if (last[pairs[i].first] == i) result.push_back(&pairs[i]);
  }
  return result;
}

}  // namespace

void collect_value_findings(const syntax::RawValue& value, std::uint32_t object_number, std::uint16_t generation,
                            ObjectLimitsSummary& summary, HexStringFlags& flags) {
  using Kind = syntax::RawValue::Kind;
  const PdfObjectId id{object_number, generation};
  // Explicit stack: the depth of a raw value follows the file.
  std::vector<const syntax::RawValue*> stack{&value};
  while (!stack.empty()) {
    const syntax::RawValue& v = *stack.back();
    stack.pop_back();
    switch (v.kind) {
      case Kind::Integer:
        if (v.integer < min_integer || v.integer > max_integer) summary.out_of_range_integers.push_back(id);
        break;
      case Kind::Real: {
        double magnitude = std::fabs(v.real);
        bool finite = std::isfinite(v.real);
        // Infinity and NaN fail both range checks. Only finite, nonzero values can count as
        // underflow.
        if (!finite || magnitude > max_real_pdfa_1) summary.out_of_range_reals.push_back(id);
        if (!finite || magnitude > max_real_pdfa_2) summary.out_of_range_reals_pdfa_2.push_back(id);
        // For example, 1e-40 is finite, nonzero and below 1.175e-38, so it is listed as a PDF/A-2
        // underflow.
        if (finite && v.real != 0.0 && magnitude < min_real_pdfa_2) summary.underflow_reals_pdfa_2.push_back(id);
        break;
      }
      case Kind::Name:
        if (v.name.size() > max_name_length) summary.overlong_names.push_back(id);
        break;
      case Kind::String:
        // The decoded length is measured, not the source length: a hex string of six digits counts
        // as 3 bytes.
        check_string_length(v.string.decoded_length, id, summary);
        if (v.string.is_hex) {
          // `hex_count` counts the non-white bytes between the angle brackets, so an odd count
          // means a half byte.
          if (v.string.hex_count % 2 != 0) flags.has_odd_hex_string = true;
          if (!v.string.contains_only_hex) flags.has_non_hex_character = true;
        }
        break;
      case Kind::Array:
        if (v.array.size() > max_array_length) summary.oversized_arrays.push_back(id);
        // Elements are pushed in reverse so they pop in source order, which keeps the findings in
        // file order.
        for (auto it = v.array.rbegin(); it != v.array.rend(); ++it) stack.push_back(&*it);
        break;
      case Kind::Dictionary: {
        // Only surviving entries are counted and walked, so a value shadowed by a later repeated
        // key is never reported.
        auto entries = effective_entries(v.dictionary);
        if (entries.size() > max_dictionary_entries) summary.oversized_dictionaries.push_back(id);
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) stack.push_back(&(*it)->second);
        break;
      }
      default:
        break;
    }
  }
}

void collect_reader_value_findings(const reader::Object& value, std::uint32_t object_number,
                                   std::uint16_t generation, ObjectLimitsSummary& summary, std::uint64_t max_depth) {
  using reader::ObjectKind;
  const PdfObjectId id{object_number, generation};
  struct Item {
    reader::Object object;
    std::uint64_t depth;
  };
  std::vector<Item> stack;
  stack.push_back({value, 0});
  while (!stack.empty()) {
    Item item = std::move(stack.back());
    stack.pop_back();
    const reader::Object& v = item.object;
    switch (v.kind()) {
      case ObjectKind::Integer: {
        std::int64_t i = v.integer_value();
        if (i < min_integer || i > max_integer) summary.out_of_range_integers.push_back(id);
        break;
      }
      case ObjectKind::Real: {
        // The reader's reals are read as single-precision values.
        float f = static_cast<float>(v.real_value());
        bool nan = std::isnan(f);
        if (nan || std::fabs(f) > static_cast<float>(max_real_pdfa_1)) summary.out_of_range_reals.push_back(id);
        if (nan) summary.out_of_range_reals_pdfa_2.push_back(id);
        // A value that narrows to 0.0f is not reported, while one that narrows to a nonzero float
        // below the bound is.
        if (!nan && f != 0.0f && std::fabs(f) < static_cast<float>(min_real_pdfa_2)) {
          summary.underflow_reals_pdfa_2.push_back(id);
        }
        break;
      }
      case ObjectKind::Name:
        if (v.name().size() > max_name_length) summary.overlong_names.push_back(id);
        break;
      case ObjectKind::String:
        check_string_length(v.string_bytes().size(), id, summary);
        break;
      case ObjectKind::Array: {
        std::size_t size = v.array_size();
        if (size > max_array_length) summary.oversized_arrays.push_back(id);
        // At the depth bound the container's own size is still checked, but its children are not
        // queued. The top value is at depth 0.
        if (item.depth >= max_depth) break;
        for (std::size_t i = size; i > 0; --i) stack.push_back({v.array_item(i - 1), item.depth + 1});
        break;
      }
      case ObjectKind::Dictionary:
      case ObjectKind::Stream: {
        // A stream is judged through its dictionary; its data is not inspected here.
        reader::Object dictionary = v.kind() == ObjectKind::Stream ? v.stream_dictionary() : v;
        auto entries = dictionary.entries();
        if (entries.size() > max_dictionary_entries) summary.oversized_dictionaries.push_back(id);
        if (item.depth >= max_depth) break;
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) stack.push_back({it->second, item.depth + 1});
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace object_limits



}  // namespace vellox
