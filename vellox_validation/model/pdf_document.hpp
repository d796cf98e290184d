/*
 * Plain value types hold the normalised facts about one document, which many rules read instead of
 * walking the objects themselves. PdfDocument gathers them: catalog metadata-stream flags,
 * output-intent summaries, font counts, trailer keys and ID, document-information text, XMP, and
 * encryption facts. Every type uses defaulted member-wise equality, so two values compare equal
 * only when each field matches.
 */
#pragma once
// The normalised document facts that many rules read.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vellox_validation/document/icc_header.hpp"
#include "vellox_validation/metadata/xmp_metadata.hpp"
#include "vellox_validation/core/object_id.hpp"

namespace vellox {

// Each flag records one property of the catalog's metadata entry; all start false, so a
// default-constructed value reads as absent and not valid.
struct CatalogMetadataStream {
  bool present = false;
  bool is_stream = false;
  bool type_is_metadata = false;
  bool subtype_is_xml = false;
  bool has_filter = false;

  // The filter plays no part: the rules that care test it separately.
  bool is_valid() const { return present && is_stream && type_is_metadata && subtype_is_xml; }
  friend bool operator==(const CatalogMetadataStream&, const CatalogMetadataStream&) = default;
};

// The optionals hold what was found, while the booleans record presence and kind apart from them,
// so a destination profile can be present yet not be a stream.
struct OutputIntentSummary {
  std::optional<std::string> subtype;
  std::optional<PdfObjectId> object_id;
  std::optional<PdfObjectId> dest_output_profile_id;
  std::optional<IccHeader> dest_output_profile_header;
  std::optional<std::string> dest_output_profile_decode_error;
  bool is_dictionary_based = false;
  bool subtype_present = false;
  bool dest_output_profile_present = false;
  bool dest_output_profile_ref_present = false;
  bool dest_output_profile_is_stream = false;

  friend bool operator==(const OutputIntentSummary&, const OutputIntentSummary&) = default;
};

// Both flags default to false, so an empty `entries` list alone does not tell an absent entry from
// an empty array.
struct OutputIntentsSummary {
  std::vector<OutputIntentSummary> entries;
  bool present = false;
  bool is_array = false;

  friend bool operator==(const OutputIntentsSummary&, const OutputIntentsSummary&) = default;
};

struct FontSummary {
  std::size_t total = 0;
  std::size_t embedded = 0;

  friend bool operator==(const FontSummary&, const FontSummary&) = default;
};

// Document-information key -> the text the consistency rules compare.
using DocumentMetadata = std::map<std::string, std::string>;

struct PdfDocument {
  std::optional<std::uint64_t> encryption_permissions;
  std::string version;
  std::vector<std::string> trailer_keys;
  OutputIntentsSummary output_intents_summary;
  std::optional<std::vector<std::string>> trailer_id;
  std::optional<XmpMetadata> xmp;
  std::optional<std::string> xmp_parse_error;
  std::size_t page_count = 0;
  DocumentMetadata info;
  FontSummary fonts;
  std::size_t object_count = 0;
  std::optional<PdfObjectId> encryption_dictionary_object;
  std::optional<PdfObjectId> catalog_reference;
  std::optional<PdfObjectId> info_object;
  std::optional<PdfObjectId> xmp_object;
  bool encrypted = false;
  bool encrypted_content_unavailable = false;
  bool catalog_present = false;
  CatalogMetadataStream catalog_metadata;

  // Bit 10 of the encryption dictionary's /P lets assistive technology
  // extract text and graphics (ISO 32000-1 Table 22).
  static constexpr std::uint64_t permission_accessibility_extraction = std::uint64_t{1} << 9;
  // Returns false when no permission value was recorded; otherwise it tests that single bit, so
  // 0x200 gives true and 0x1FF gives false.
  bool permits_accessibility_extraction() const {
    return encryption_permissions && (*encryption_permissions & permission_accessibility_extraction) != 0;
  }

  friend bool operator==(const PdfDocument&, const PdfDocument&) = default;
};

}  // namespace vellox
