#pragma once
// Whether two PDF values describe the same thing: the comparison behind the
// rule that every Separation of one colorant name is defined alike.

#include <map>
#include <utility>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/object_id.hpp"
#include "vellox_validation/document/stream_decode.hpp"
#include "vellox_validation/reader/reader.hpp"

namespace vellox {

// Numbers compare by value (1 and 1.0 agree), names by bytes, strings by
// their text, arrays element-wise, dictionaries key-wise (null values count
// as absent), references by what they resolve to, and streams by their
// dictionaries without the storage entries (/Filter, /DecodeParms, /Length)
// and by decoded content; a stream that cannot be decoded equals nothing.
//
// Results for pairs of indirect objects are remembered, so that functions
// built as a graph of shared sub-functions cost one comparison per pair
// rather than one per path; a pair met again while it is being compared
// counts as equal, which ends cycles. Nesting deeper than max_reference_depth
// is the ReferenceDepth error.
class PdfObjectEquivalence {
 public:
  PdfObjectEquivalence(const reader::Document* document, DecodedStreamCache& streams, std::uint64_t max_depth)
      : document_(document), streams_(streams), max_depth_(max_depth) {}

  Result<bool> equivalent_pdf_objects(const reader::Object& a, const reader::Object& b) { return compare(a, b, 0); }

 private:
  Result<bool> compare(const reader::Object& a, const reader::Object& b, std::uint64_t depth);
  Result<bool> compare_resolved(const reader::Object& a, const reader::Object& b, std::uint64_t depth);
  Result<bool> compare_dictionaries(const reader::Object& a, const reader::Object& b, std::uint64_t depth,
                                    bool skip_storage_entries);
  bool same_decoded_content(const reader::Object& a, const reader::Object& b);

  const reader::Document* document_;
  DecodedStreamCache& streams_;
  std::uint64_t max_depth_;
  std::map<std::pair<PdfObjectId, PdfObjectId>, bool> settled_;
};

}  // namespace vellox
