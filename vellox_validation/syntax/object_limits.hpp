#pragma once
// The PDF/A implementation limits on values (ISO 19005-1 6.1.12, ISO 32000-1
// Annex C): integers, reals, strings, names, arrays, dictionaries and the
// number of indirect objects.

#include <vector>

#include "vellox_validation/core/limits.hpp"
#include "vellox_validation/core/object_id.hpp"
#include "vellox_validation/reader/reader.hpp"
#include "vellox_validation/core/findings.hpp"

namespace vellox {

namespace syntax {
struct RawValue;
}

// Each list holds the indirect object (0 0 for a trailer) in which an
// offending value sits, once per offending value.
struct ObjectLimitsSummary {
  std::vector<PdfObjectId> out_of_range_integers;
  std::vector<PdfObjectId> out_of_range_reals;
  std::vector<PdfObjectId> out_of_range_reals_pdfa_2;
  std::vector<PdfObjectId> underflow_reals_pdfa_2;
  std::vector<PdfObjectId> overlong_strings;
  std::vector<PdfObjectId> overlong_strings_pdfa_2;
  std::vector<PdfObjectId> overlong_names;
  std::vector<PdfObjectId> oversized_arrays;
  std::vector<PdfObjectId> oversized_dictionaries;
  bool too_many_indirect_objects = false;

  friend bool operator==(const ObjectLimitsSummary&, const ObjectLimitsSummary&) = default;
};

namespace object_limits {

// The hexadecimal-string flags found by the raw walk.
struct HexStringFlags {
  bool has_odd_hex_string = false;
  bool has_non_hex_character = false;
};

// Walks a raw value (as the byte-level scanner parsed it).
void collect_value_findings(const syntax::RawValue& value, std::uint32_t object_number, std::uint16_t generation,
                            ObjectLimitsSummary& summary, HexStringFlags& flags);
// Walks a value as the object reader parsed it. Bounded by `max_depth`
// nesting levels.
void collect_reader_value_findings(const reader::Object& value, std::uint32_t object_number,
                                   std::uint16_t generation, ObjectLimitsSummary& summary, std::uint64_t max_depth);

}  // namespace object_limits


}  // namespace vellox
