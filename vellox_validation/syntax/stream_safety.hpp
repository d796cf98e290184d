/*
 * Declares the result types and entry points of the stream-level checks. inspect reads the loaded
 * document, the raw input bytes, the byte-level syntax summary and the raw scan index, and returns
 * one StreamSafetySummary. In that summary, the lists hold the ids of offending objects and the
 * flags mark file-wide findings. The filter, raw-measurement and DER helpers are exposed next to
 * it as separate functions. Both summary types compare member by member, so the results of two
 * runs can be compared directly.
 */
#pragma once
// Stream-level PDF/A checks: external data, filters, cross-reference
// streams, /Length and EOL markers around stream data, and PKCS#7 signatures.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/limits.hpp"
#include "vellox_validation/core/object_id.hpp"
#include "vellox_validation/reader/reader.hpp"
#include "vellox_validation/core/findings.hpp"

namespace vellox {

namespace syntax {
// Only declared here: inspect takes both by const reference, so their full definitions are not
// needed in this header.
struct SyntaxSummary;
struct RawScanIndex;
}  // namespace syntax

// A stream object together with the external-data keys recorded for it.
struct StreamFailure {
  std::vector<std::string> keys;  // among "F", "FFilter", "FDecodeParms", in that order
  PdfObjectId object_id;

  friend bool operator==(const StreamFailure&, const StreamFailure&) = default;
};

struct StreamSafetySummary {
  std::vector<StreamFailure> external_stream_entries;
  std::vector<PdfObjectId> lzw_filters;
  std::vector<PdfObjectId> invalid_filters_pdfa2;
  std::vector<PdfObjectId> xref_streams;
  bool has_xref_stream = false;
  std::vector<PdfObjectId> invalid_lengths;
  std::vector<PdfObjectId> invalid_eol_markers;
  bool has_odd_hex_string = false;
  bool has_non_hex_character = false;
  bool has_invalid_xref_subsection_spacing = false;
  bool has_invalid_xref_eol = false;
  bool has_invalid_indirect_object_syntax = false;
  std::vector<PdfObjectId> invalid_signature_byte_ranges;
  std::vector<PdfObjectId> invalid_signature_certificates;
  std::vector<PdfObjectId> invalid_signature_signer_counts;

  friend bool operator==(const StreamSafetySummary&, const StreamSafetySummary&) = default;
};

namespace stream_safety {

Result<StreamSafetySummary> inspect(const reader::Document& document, std::span<const std::uint8_t> input,
                                    const syntax::SyntaxSummary& syntax, const syntax::RawScanIndex& raw_scan,
                                    const SafetyLimits& limits);

// Whether a /Filter value names LZWDecode, or a filter PDF/A-2 does not
// permit; a reference chain deeper than `max_depth` is the run's error.
Result<bool> filter_contains_lzw_decode(const reader::Document* document, const reader::Object& filter,
                                        std::uint64_t max_depth);
// Unlike the LZW check, this one also receives the stream's decode parameters, when present.
Result<bool> filter_contains_invalid_pdfa2_filter(const reader::Document* document, const reader::Object& filter,
                                                  const std::optional<reader::Object>& decode_parms,
                                                  std::uint64_t max_depth);

// Reports only by writing into `summary`; the position and length arguments match the fields of a
// raw stream location.
void inspect_raw_stream_measurements(PdfObjectId id, std::size_t data_start,
                                     std::optional<std::uint64_t> declared_length,
                                     std::span<const std::uint8_t> input, std::optional<std::size_t> endstream,
                                     StreamSafetySummary& summary);

// One DER element: its tag byte and the positions in the byte span where its content begins and
// ends.
struct DerTlv {
  std::uint8_t tag = 0;
  std::size_t content_start = 0;
  std::size_t content_end = 0;
};
// Reads the element at `position` without reading past `end`; returns nothing when no element can
// be read there.
std::optional<DerTlv> der_tlv(std::span<const std::uint8_t> bytes, std::size_t position, std::size_t end);
std::vector<std::pair<std::size_t, std::size_t>> der_children(std::span<const std::uint8_t> bytes, std::size_t start,
                                                              std::size_t end);

}  // namespace stream_safety


}  // namespace vellox
