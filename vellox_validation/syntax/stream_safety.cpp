/*
 * Checks the stream and signature objects of a parsed PDF for PDF/A syntax problems and records
 * the ids of failing objects in a StreamSafetySummary. inspect copies the flags already found by
 * the syntax scan, then runs an Inspection over every non-free xref entry that may be a signature
 * dictionary or a stream. Signatures get ByteRange and PKCS#7 checks. Streams get EOL and Length
 * measurements, external-data checks and filter checks. Each stream is tied to its byte position
 * in the input through the syntax summary, the raw scan index by offset, or a content hash, and
 * claimed_ keeps one position from serving two streams. Reference-resolution errors stop the run,
 * while malformed data is skipped or recorded.
 */
#include "vellox_validation/syntax/stream_safety.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include "vellox_validation/core/format.hpp"
#include "vellox_validation/document/object_resolution.hpp"
#include "vellox_validation/syntax/syntax.hpp"

namespace vellox {
namespace stream_safety {
namespace {

// ISO 19005-2 6.1.7.2: the standard filters other than LZWDecode, and Crypt
// only as the Identity crypt filter.
constexpr std::array<std::string_view, 8> permitted_pdfa2_filters = {
    "ASCIIHexDecode", "ASCII85Decode", "FlateDecode", "RunLengthDecode",
    "CCITTFaxDecode", "JBIG2Decode",   "DCTDecode",   "JPXDecode"};

// The value a filter entry resolves to, or nothing for a missing object.
// The reference-depth bound is an error that ends the run.
Result<std::optional<reader::Object>> resolved_or_absent(const reader::Document* document,
                                                         const reader::Object& object, std::uint64_t max_depth) {
  return resolve_optional(document, object, max_depth);
}

// A listed name is permitted outright. Crypt is permitted only when its decode parms resolve to a
// dictionary whose /Name resolves to Identity. Every other name is rejected, as is Crypt with
// missing, non-dictionary or unnamed parms. Resolution errors are passed up rather than read as
// false.
Result<bool> permitted_pdfa2_filter(const reader::Document* document, const reader::Object& name,
                                    const std::optional<reader::Object>& decode_parms, std::uint64_t max_depth) {
  std::string filter = name.name();
  if (std::find(permitted_pdfa2_filters.begin(), permitted_pdfa2_filters.end(), filter) !=
      permitted_pdfa2_filters.end()) {
    return true;
  }
  if (filter != "Crypt" || !decode_parms) return false;
  auto parms = resolved_or_absent(document, *decode_parms, max_depth);
  if (!parms) return std::unexpected(parms.error());
  if (!*parms || !(*parms)->is_dictionary()) return false;
  auto crypt_name = resolved_name(document, max_depth, **parms, "Name");
  if (!crypt_name) return std::unexpected(crypt_name.error());
  return *crypt_name && **crypt_name == "Identity";
}

// Views the string's bytes without copying, so the span is only valid while text is alive;
// inspect_signature keeps the string in a local for this reason.
std::span<const std::uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// ContentInfo { contentType signedData (1.2.840.113549.1.7.2), [0] content }
// (RFC 5652 3): the content range of the SignedData sequence.
std::optional<DerTlv> parse_pkcs7_signed_data(std::span<const std::uint8_t> bytes) {
  // The whole encoded element, with its tag and length bytes, is compared, because der_children
  // ranges begin at the tag byte.
  static constexpr std::array<std::uint8_t, 11> signed_data_oid = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                                                    0xF7, 0x0D, 0x01, 0x07, 0x02};
  auto outer = der_tlv(bytes, 0, bytes.size());
  if (!outer || outer->tag != 0x30) return std::nullopt;
  auto children = der_children(bytes, outer->content_start, outer->content_end);
  // A ContentInfo needs at least the contentType and the [0] content; anything shorter is not
  // treated as signed data.
  if (children.size() < 2) return std::nullopt;
  auto [oid_start, oid_end] = children[0];
  if (oid_end - oid_start != signed_data_oid.size() ||
      std::memcmp(bytes.data() + oid_start, signed_data_oid.data(), signed_data_oid.size()) != 0) {
    return std::nullopt;
  }
  auto explicit_content = der_tlv(bytes, children[1].first, children[1].second);
  if (!explicit_content || explicit_content->tag != 0xA0) return std::nullopt;
  // The first SEQUENCE inside the explicit [0] wrapper is taken as SignedData, and any other
  // elements there are ignored.
  for (auto [start, end] : der_children(bytes, explicit_content->content_start, explicit_content->content_end)) {
    auto tlv = der_tlv(bytes, start, end);
    if (tlv && tlv->tag == 0x30) return tlv;
  }
  return std::nullopt;
}

// Holds references to the caller's document, input, scan results and summary, so it must not
// outlive them. The summary is filled in place. claimed_ is the only state that is shared across
// calls.
class Inspection {
 public:
  Inspection(const reader::Document& document, std::span<const std::uint8_t> input,
             const syntax::SyntaxSummary& syntax, const syntax::RawScanIndex& raw_scan, const SafetyLimits& limits,
             StreamSafetySummary& summary)
      : document_(document),
        input_(input),
        syntax_(syntax),
        raw_scan_(raw_scan),
        depth_(limits.max_reference_depth),
        summary_(summary) {}

  Result<void> run() {
    std::set<PdfObjectId> streams;
    reader::ObjectQuery query;
    query.types = {"Sig"};
    query.streams = true;
    for (const reader::XrefEntry& entry : document_.xref_entries()) {
      // Free entries have no object to inspect.
      if (entry.type == reader::XrefEntry::Type::Free) continue;
      // Each object is looked at once: a fresh parse keeps the reader from
      // holding every dictionary of the file. Signature /Contents strings
      // are never encrypted, so the stored bytes are the ones to read.
      // Only signature dictionaries and streams matter here.
      if (!document_.may_match(entry.id, query)) continue;
      auto object = document_.transient_object(entry.id);
      // An object the reader cannot produce is skipped silently rather than failing the run.
      if (!object) continue;
      auto dictionary = dictionary_based(*object);
      if (!dictionary) continue;
      auto type = resolved_name(&document_, depth_, *dictionary, "Type");
      if (!type) return std::unexpected(type.error());
      // A missing or unresolvable /Type compares unequal, so only dictionaries explicitly typed
      // Sig are checked as signatures.
      if (*type == "Sig") {
        if (auto done = inspect_signature(entry.id, *dictionary); !done) return done;
      }
      // A signature dictionary that is also a stream goes through both checks.
      if (object->is_stream()) {
        streams.insert(entry.id);
        if (auto done = inspect_stream(entry.id, *object, *dictionary, *type); !done) return done;
      }
    }
    // Streams the syntax scan found but the reader never yielded as parsed streams are still
    // measured, using the length the scan read from the raw bytes.
    for (const auto& [id, location] : syntax_.raw_stream_locations) {
      if (streams.contains(id)) continue;
      inspect_raw_stream_measurements(id, location.data_start, location.declared_length, input_, location.endstream,
                                      summary_);
    }
    return {};
  }

 private:
  // A missing key gives an empty optional rather than an error, and only resolution failures
  // become errors.
  Result<std::optional<reader::Object>> entry(const reader::Object& dictionary, std::string_view key) {
    auto value = dictionary.get(key);
    if (!value) return std::optional<reader::Object>();
    return resolve_optional(&document_, *value, depth_);
  }

  Result<void> inspect_signature(PdfObjectId id, const reader::Object& dictionary) {
    auto byte_range = entry(dictionary, "ByteRange");
    if (!byte_range) return std::unexpected(byte_range.error());
    auto valid_range = byte_range_covers_file(*byte_range);
    if (!valid_range) return std::unexpected(valid_range.error());
    // A missing or malformed ByteRange is also recorded here, because byte_range_covers_file
    // returns false for it.
    if (!*valid_range) summary_.invalid_signature_byte_ranges.push_back(id);

    auto contents = entry(dictionary, "Contents");
    if (!contents) return std::unexpected(contents.error());
    // Without a string /Contents there is nothing to parse, and no failure is recorded.
    if (!*contents || !(*contents)->is_string()) return {};
    std::string data = (*contents)->string_bytes();
    std::span<const std::uint8_t> bytes = as_bytes(data);
    auto signed_data = parse_pkcs7_signed_data(bytes);
    // Contents that do not parse as SignedData add no certificate or signer-count entries.
    if (!signed_data) return {};
    bool has_certificates = false;
    std::optional<std::pair<std::size_t, std::size_t>> signer_infos;
    for (auto [start, end] : der_children(bytes, signed_data->content_start, signed_data->content_end)) {
      auto tlv = der_tlv(bytes, start, end);
      if (!tlv) continue;
      if (tlv->tag == 0xA0) has_certificates = true;
      // Each SET overwrites the previous one, so the last SET is kept. In RFC 5652 order that is
      // signerInfos, which comes after the digestAlgorithms SET.
      if (tlv->tag == 0x31) signer_infos = std::pair(tlv->content_start, tlv->content_end);
    }
    if (!has_certificates) summary_.invalid_signature_certificates.push_back(id);
    // With no SET found, no signer-count failure is recorded. Otherwise exactly one signer is
    // required.
    if (signer_infos && der_children(bytes, signer_infos->first, signer_infos->second).size() != 1) {
      summary_.invalid_signature_signer_counts.push_back(id);
    }
    return {};
  }

  // ISO 32000-1 12.8.1: [0 b c d] with the signature value between b and c
  // and the second range reaching the end of the file.
  Result<bool> byte_range_covers_file(const std::optional<reader::Object>& range) {
    // Shape problems give false rather than an error, so they end up as invalid ranges and not as
    // aborted runs.
    if (!range || !range->is_array() || range->array_size() != 4) return false;
    std::array<std::uint64_t, 4> v{};
    for (std::size_t i = 0; i < 4; ++i) {
      auto item = resolve_optional(&document_, range->array_item(i), depth_);
      if (!item) return std::unexpected(item.error());
      if (!*item || !(*item)->is_integer() || (*item)->integer_value() < 0) return false;
      v[i] = static_cast<std::uint64_t>((*item)->integer_value());
    }
    // The addition saturates instead of wrapping. For example, v[2] = 10 and v[3] = UINT64_MAX
    // give end = UINT64_MAX rather than 9, so a huge length still counts as reaching the end of
    // the file.
    std::uint64_t end = v[2] > UINT64_MAX - v[3] ? UINT64_MAX : v[2] + v[3];
    // For [0 100 200 50] and a 250-byte input, end is 250, which is at least 250, and 200 is at
    // least 100, so the range is accepted. A second range that runs past the end of the file also
    // passes.
    return v[0] == 0 && v[2] >= v[1] && end >= input_.size();
  }

  Result<void> inspect_stream(PdfObjectId id, const reader::Object& stream, const reader::Object& dictionary,
                              const std::optional<std::string>& type) {
    if (type == "XRef") summary_.xref_streams.push_back(id);

    // The start is claimed before measuring, so the content-hash fallback in raw_location cannot
    // hand the same bytes to a later identical stream.
    if (auto location = raw_location(id, stream)) {
      claimed_.insert(location->data_start);
      auto length = resolved_integer(&document_, depth_, dictionary, "Length");
      if (!length) return std::unexpected(length.error());
      std::optional<std::uint64_t> declared;
      // A missing or negative Length leaves declared empty, and the measurement then counts it as
      // a length failure.
      if (*length && **length >= 0) declared = static_cast<std::uint64_t>(**length);
      inspect_raw_stream_measurements(id, location->data_start, declared, input_, location->endstream, summary_);
    }

    // ISO 19005-1 6.1.7: no external stream data.
    StreamFailure external{{}, id};
    for (std::string_view key : {"F", "FFilter", "FDecodeParms"}) {
      auto present = has_non_null_entry(&document_, depth_, dictionary, key);
      if (!present) return std::unexpected(present.error());
      if (*present) external.keys.emplace_back(key);
    }
    if (!external.keys.empty()) summary_.external_stream_entries.push_back(std::move(external));

    auto filter = entry(dictionary, "Filter");
    if (!filter) return std::unexpected(filter.error());
    // A null Filter is treated as no filter.
    if (*filter && !(*filter)->is_null()) {
      auto decode_parms = entry(dictionary, "DecodeParms");
      if (!decode_parms) return std::unexpected(decode_parms.error());
      // The two filter checks are independent, so an LZWDecode stream is listed in both
      // lzw_filters and invalid_filters_pdfa2.
      auto lzw = filter_contains_lzw_decode(&document_, **filter, depth_);
      if (!lzw) return std::unexpected(lzw.error());
      if (*lzw) summary_.lzw_filters.push_back(id);
      auto invalid = filter_contains_invalid_pdfa2_filter(&document_, **filter, *decode_parms, depth_);
      if (!invalid) return std::unexpected(invalid.error());
      if (*invalid) summary_.invalid_filters_pdfa2.push_back(id);
    }
    return {};
  }

  // Where the stored bytes of a parsed stream lie in the input.
  std::optional<syntax::RawStreamLocation> raw_location(PdfObjectId id, const reader::Object& stream) {
    // Lookups are tried in order: the location recorded by the syntax scan, then the raw scan
    // entry at the reader's offset, then a search by content.
    if (auto it = syntax_.raw_stream_locations.find(id); it != syntax_.raw_stream_locations.end()) return it->second;
    const auto& index = raw_scan_.streams;
    if (auto offset = stream.parsed_offset()) {
      // The reader's offsets count from the header of the repaired copy.
      std::uint64_t start = *offset + syntax_.header.offset;
      if (auto it = index.by_start.find(static_cast<std::size_t>(start)); it != index.by_start.end()) {
        return it->second;
      }
    }
    // Candidates come from a hash match on the stream's stored bytes. Each one must start at its
    // data_start, lie inside the input, have the same length, be unclaimed, and match byte for
    // byte, which screens out hash collisions.
    std::vector<std::uint8_t> content = stream.raw_data();
    const auto& by_hash = index.by_content_hash(input_);
    auto candidates = by_hash.find(syntax::content_hash(content));
    if (candidates == by_hash.end()) return std::nullopt;
    for (std::size_t slot : candidates->second) {
      const syntax::RawStreamLocation& location = index.locations[slot];
      const auto& range = index.ranges[slot];
      if (!range || range->first != location.data_start || range->second > input_.size()) continue;
      if (range->second - range->first != content.size()) continue;
      if (claimed_.contains(location.data_start)) continue;
      if (!std::equal(content.begin(), content.end(), input_.begin() + static_cast<std::ptrdiff_t>(range->first))) {
        continue;
      }
      return location;
    }
    return std::nullopt;
  }

  const reader::Document& document_;
  std::span<const std::uint8_t> input_;
  const syntax::SyntaxSummary& syntax_;
  const syntax::RawScanIndex& raw_scan_;
  // The bound passed to every indirect-reference resolution.
  std::uint64_t depth_;
  StreamSafetySummary& summary_;
  // Data start offsets already tied to a parsed stream.
  std::set<std::size_t> claimed_;
};

}  // namespace

// Performs a depth-first walk with an explicit stack. Items are pushed in reverse so that they pop
// in array order. Missing objects are skipped. Arrays are expanded only while their depth is below
// max_depth: with max_depth 1, [/A [/LZWDecode]] expands the outer array but not the inner one, so
// the result is false.
Result<bool> filter_contains_lzw_decode(const reader::Document* document, const reader::Object& filter,
                                        std::uint64_t max_depth) {
  std::vector<std::pair<reader::Object, std::uint64_t>> stack{{filter, 0}};
  while (!stack.empty()) {
    auto [item, depth] = std::move(stack.back());
    stack.pop_back();
    auto resolved = resolved_or_absent(document, item, max_depth);
    if (!resolved) return std::unexpected(resolved.error());
    if (!*resolved) continue;
    const reader::Object& value = **resolved;
    if (value.is_name("LZWDecode")) return true;
    if (value.is_array() && depth < max_depth) {
      for (std::size_t i = value.array_size(); i > 0; --i) stack.emplace_back(value.array_item(i - 1), depth + 1);
    }
  }
  return false;
}

// A single name is checked against the whole DecodeParms. In an array, each name element is paired
// with the DecodeParms item at the same index when DecodeParms is an array, and with the whole
// DecodeParms otherwise. Non-name elements are skipped. Nested arrays are not walked.
Result<bool> filter_contains_invalid_pdfa2_filter(const reader::Document* document, const reader::Object& filter,
                                                  const std::optional<reader::Object>& decode_parms,
                                                  std::uint64_t max_depth) {
  auto resolved = resolved_or_absent(document, filter, max_depth);
  if (!resolved) return std::unexpected(resolved.error());
  if (!*resolved) return false;
  const reader::Object* value = &**resolved;
  if (value->is_name()) {
    auto permitted = permitted_pdfa2_filter(document, *value, decode_parms, max_depth);
    if (!permitted) return std::unexpected(permitted.error());
    return !*permitted;
  }
  // Filter values that are neither a name nor an array are not reported here.
  if (!value->is_array()) return false;
  std::optional<reader::Object> parms_array;
  if (decode_parms) {
    auto parms = resolved_or_absent(document, *decode_parms, max_depth);
    if (!parms) return std::unexpected(parms.error());
    if (*parms && (*parms)->is_array()) parms_array = **parms;
  }
  for (std::size_t i = 0; i < value->array_size(); ++i) {
    auto resolved_element = resolved_or_absent(document, value->array_item(i), max_depth);
    if (!resolved_element) return std::unexpected(resolved_element.error());
    if (!*resolved_element || !(*resolved_element)->is_name()) continue;
    const reader::Object& element = **resolved_element;
    std::optional<reader::Object> parms = decode_parms;
    if (parms_array) {
      parms.reset();
      // When DecodeParms is a shorter array, the parms stay empty, so a Crypt filter at that index
      // is rejected.
      if (i < parms_array->array_size()) parms = parms_array->array_item(i);
    }
    auto permitted = permitted_pdfa2_filter(document, element, parms, max_depth);
    if (!permitted) return std::unexpected(permitted.error());
    if (!*permitted) return true;
  }
  return false;
}

void inspect_raw_stream_measurements(PdfObjectId id, std::size_t data_start,
                                     std::optional<std::uint64_t> declared_length,
                                     std::span<const std::uint8_t> input, std::optional<std::size_t> endstream,
                                     StreamSafetySummary& summary) {
  // Tests whether the bytes just before the stream data equal the text, guarding against reading
  // before the input or past its end.
  auto preceded_by = [&](std::string_view text) {
    return data_start >= text.size() && data_start <= input.size() &&
           std::memcmp(input.data() + data_start - text.size(), text.data(), text.size()) == 0;
  };
  // ISO 32000-1 7.3.8.1: "stream" is followed by CR LF or LF, never by a
  // lone CR; ISO 19005-1 6.1.7 adds an EOL marker before "endstream".
  const bool keyword_eol = preceded_by("stream\n") || preceded_by("stream\r\n");
  // Each failure appends the id once per call, and a stream can fail both lists.
  auto fail_eol = [&] { summary.invalid_eol_markers.push_back(id); };
  auto fail_length = [&] { summary.invalid_lengths.push_back(id); };

  // With no usable endstream position, no EOL can exist, and a declared length cannot be
  // confirmed.
  if (!endstream || *endstream > input.size() || *endstream < data_start) {
    fail_eol();
    if (declared_length) fail_length();
    return;
  }
  const std::size_t end = *endstream;
  // Data whose last byte is CR, followed by a lone LF before "endstream",
  // reads like data ending one byte earlier with a CR LF marker. A /Length
  // that counts that CR is exact: the EOL marker is then the LF. (About one
  // compressed stream in 256 ends in the byte 0Dh; text ending in a
  // UTF-16LE NUL and CR is another such case.)
  if (declared_length && end >= data_start + 2 && *declared_length == end - 1 - data_start &&
      input[end - 2] == '\r' && input[end - 1] == '\n') {
    // For example, with data at 100, endstream at 110, bytes 108 and 109 being CR and LF, and
    // Length 9, we get 9 = 110 - 1 - 100. The CR is then data and the LF is the marker, so the
    // length is accepted.
    if (!keyword_eol) fail_eol();
    return;
  }
  std::size_t eol = 0;
  if (end > data_start) {
    if (input[end - 1] == '\n') {
      // CR LF before endstream counts as two marker bytes only when the CR lies after data_start.
      // A lone LF or a lone CR counts as one.
      eol = end - 1 > data_start && input[end - 2] == '\r' ? 2 : 1;
    } else if (input[end - 1] == '\r') {
      eol = 1;
    }
  }
  // Data running straight into endstream has no EOL marker, so any declared length is also treated
  // as wrong.
  if (eol == 0) {
    fail_eol();
    if (declared_length) fail_length();
    return;
  }
  if (!keyword_eol) fail_eol();
  // For example, with data at 100 and endstream at 112 preceded by CR LF, eol is 2 and the
  // measured length is 10.
  std::uint64_t length = end - eol - data_start;
  if (!declared_length || *declared_length != length) fail_length();
}

// Reads one element with a single-byte tag and a short or one-to-four-byte long length. Both the
// header and the content must lie between position and min(end, bytes.size()), or nothing is
// returned. The result gives the content range only.
std::optional<DerTlv> der_tlv(std::span<const std::uint8_t> bytes, std::size_t position, std::size_t end) {
  end = std::min(end, bytes.size());
  if (position >= end || end - position < 2) return std::nullopt;
  DerTlv tlv;
  tlv.tag = bytes[position];
  std::uint8_t first = bytes[position + 1];
  std::size_t p = position + 2;
  std::uint64_t length = 0;
  if (first < 0x80) {
    length = first;
  } else if (first >= 0x81 && first <= 0x84) {
    std::size_t count = first - 0x80u;
    if (end - p < count) return std::nullopt;
    // At most four length bytes are read, so the big-endian value fits in 64 bits without
    // overflow.
    for (std::size_t i = 0; i < count; ++i) length = length << 8 | bytes[p + i];
    p += count;
  } else {
    // 0x80 is the indefinite form, which DER forbids.
    return std::nullopt;
  }
  // For example, 30 82 01 00 reads two length bytes giving 256, so the content starts at position
  // + 4 and needs 256 bytes before end.
  if (length > end - p) return std::nullopt;
  tlv.content_start = p;
  tlv.content_end = p + static_cast<std::size_t>(length);
  return tlv;
}

// Splits a range into consecutive elements, each given as its tag start and content end. The split
// stops at the first element that does not parse, so trailing bad bytes just shorten the list.
std::vector<std::pair<std::size_t, std::size_t>> der_children(std::span<const std::uint8_t> bytes, std::size_t start,
                                                              std::size_t end) {
  std::vector<std::pair<std::size_t, std::size_t>> children;
  std::size_t p = start;
  while (p < end) {
    auto tlv = der_tlv(bytes, p, end);
    if (!tlv) break;
    children.emplace_back(p, tlv->content_end);
    p = tlv->content_end;
  }
  return children;
}

// Copies the flags the syntax scan already decided, then runs the inspection, which fills the same
// summary. On error the partial summary is dropped and only the error is returned.
Result<StreamSafetySummary> inspect(const reader::Document& document, std::span<const std::uint8_t> input,
                                    const syntax::SyntaxSummary& syntax, const syntax::RawScanIndex& raw_scan,
                                    const SafetyLimits& limits) {
  StreamSafetySummary summary;
  summary.has_xref_stream = document.has_xref_stream();
  summary.has_odd_hex_string = syntax.has_odd_hex_string;
  summary.has_non_hex_character = syntax.has_non_hex_character;
  summary.has_invalid_xref_subsection_spacing = syntax.has_invalid_xref_subsection_spacing;
  summary.has_invalid_xref_eol = syntax.has_invalid_xref_eol;
  summary.has_invalid_indirect_object_syntax = syntax.has_invalid_indirect_object_syntax;
  if (auto done = Inspection(document, input, syntax, raw_scan, limits, summary).run(); !done) {
    return std::unexpected(done.error());
  }
  return summary;
}

}  // namespace stream_safety



}  // namespace vellox
