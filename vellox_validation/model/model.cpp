/*
 * Turns the bytes of a PDF into the ValidationPreparation that inspectors read, and provides the
 * text forms used to compare object values. prepare_for_validation scans the raw bytes and loads
 * the document through load_document, which retries with other forms of the input. It then
 * enforces the object count and resolves the catalog and page list. normalize fills a PdfDocument
 * with trailer data, the information dictionary, the catalog's XMP metadata and output intents,
 * and an optional font count. check_content_limits and with_syntax are later steps on a finished
 * preparation, and the InspectionContext accessors only forward to its fields.
 */
#include "vellox_validation/model/model.hpp"

#include <algorithm>
#include <set>

#include "vellox_validation/document/catalog.hpp"
#include "vellox_validation/core/format.hpp"
#include "vellox_validation/metadata/xmp.hpp"
#include "vellox_validation/document/object_resolution.hpp"
#include "vellox_validation/document/stream_decode.hpp"
#include "vellox_validation/core/pdf_text.hpp"
#include "vellox_validation/core/text.hpp"

namespace vellox {
namespace {

// Up to three loads are tried: the repaired copy (or the bytes as given), the bytes as given after
// a repaired copy failed, and the bytes from their first "%PDF-". The first failure's error is the
// one reported.
Result<reader::Document> load_document(std::span<const std::uint8_t> bytes, const SafetyLimits& limits) {
  // The reader decodes object streams while loading: bounded like any
  // stream, and together like the decoded data a run keeps.
  reader::LoadOptions options;
  options.max_object_stream_size = limits.max_decoded_stream_size;
  options.max_total_object_stream_size = limits.max_total_decoded_content_size;
  // The reader sees a copy with the defects that the rules report mended;
  // the rules keep reading `bytes` as given.
  auto repaired = syntax::repair_for_reader_if_needed(bytes);
  // A repaired copy is moved into the reader, which loads it instead of the original bytes.
  auto first = repaired ? reader::Document::load(std::move(*repaired), options) : reader::Document::load(bytes, options);
  if (first) return std::move(*first);
  // A decoding limit is final: another form of the input holds the same
  // streams.
  if (first.error().decompression_limit) return std::unexpected(PdfError::parse(std::move(first.error())));
  // Further attempts: the input as given (when it was repaired), then from
  // its first "%PDF-".
  if (repaired) {
    if (auto plain = reader::Document::load(bytes, options); plain) return std::move(*plain);
  }
  // A header at offset 0 means the sliced input equals one already tried, so only a header found
  // later in the bytes gets this extra attempt.
  static constexpr std::string_view header = "%PDF-";
  auto at = std::search(bytes.begin(), bytes.end(), header.begin(), header.end());
  if (at != bytes.end() && at != bytes.begin()) {
    if (auto from_header =
            reader::Document::load(bytes.subspan(static_cast<std::size_t>(at - bytes.begin())), options);
        from_header) {
      return std::move(*from_header);
    }
  }
  // Errors from the fallback attempts are dropped; the message is the one from the form the rules
  // would expect to load.
  return std::unexpected(PdfError::parse(std::move(first.error())));
}

// Yields nothing when ID is absent, not an array, or holds any non-string element. An empty array
// yields an empty list, so an absent ID and an empty one stay distinct.
std::optional<std::vector<std::string>> extract_trailer_id(const reader::Object& trailer) {
  auto id = trailer.get("ID");
  if (!id || !id->is_array()) return std::nullopt;
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < id->array_size(); ++i) {
    reader::Object element = id->array_item(i);
    if (!element.is_string()) return std::nullopt;
    parts.push_back(element.string_bytes());
  }
  return parts;
}

std::string object_text(const reader::Object& value) {
  // Strings go through PDF text-string decoding; every other kind uses the same form as
  // object_comparison_text.
  if (value.is_string()) return decode_pdf_text_string(value.string_bytes());
  return object_comparison_text(value);
}

Result<void> extract_info(const reader::Document& document, const SafetyLimits& limits, PdfDocument& out) {
  // The only errors returned are from reference resolution. A missing Info, or one that is not a
  // dictionary, leaves `out.info` empty without an error.
  auto info = document.trailer().get("Info");
  if (!info) return {};
  // Only an indirect Info records its object id; a direct dictionary leaves info_object unset.
  if (info->is_reference()) out.info_object = info->reference_id();
  auto resolved = resolve_optional(&document, *info, limits.max_reference_depth);
  if (!resolved) return std::unexpected(resolved.error());
  if (!resolved->has_value() || !(*resolved)->is_dictionary()) return {};
  // Only these eight keys are copied; any other entry of the dictionary is ignored.
  for (std::string_view key :
       {"Title", "Author", "Subject", "Keywords", "Creator", "Producer", "CreationDate", "ModDate"}) {
    auto value = (*resolved)->get(key);
    if (!value) continue;
    auto entry = resolve_optional(&document, *value, limits.max_reference_depth);
    if (!entry) return std::unexpected(entry.error());
    // A reference to a null (or missing) object is a null value, and a null
    // value is the same as no entry (ISO 32000-1 7.3.9).
    if (!entry->has_value() || (*entry)->is_null()) continue;
    // Each key is read once from a fixed list of distinct names, so emplace never meets an
    // existing entry.
    out.info.emplace(std::string(key), object_text(**entry));
  }
  return {};
}

CatalogMetadataStream inspect_catalog_metadata(const reader::Document& document, const Catalog& catalog,
                                               const SafetyLimits& limits) {
  // Reports facts only and never fails: a resolution error, or a Metadata that is not a stream,
  // leaves the later flags false with `present` still true.
  CatalogMetadataStream m;
  auto metadata = catalog.dictionary.get("Metadata");
  if (!metadata) return m;
  m.present = true;
  auto resolved = resolve_optional(&document, *metadata, limits.max_reference_depth);
  if (!resolved || !resolved->has_value() || !(*resolved)->is_stream()) return m;
  m.is_stream = true;
  reader::Object dictionary = (*resolved)->stream_dictionary();
  auto type = resolved_name(&document, limits.max_reference_depth, dictionary, "Type");
  // A Type or Subtype that is missing or fails to resolve simply counts as not matching.
  m.type_is_metadata = type && *type == "Metadata";
  auto subtype = resolved_name(&document, limits.max_reference_depth, dictionary, "Subtype");
  m.subtype_is_xml = subtype && *subtype == "XML";
  // Only the presence of Filter is recorded; its value is not resolved or checked.
  m.has_filter = dictionary.get("Filter").has_value();
  return m;
}

// Decodes a stream the rules need, bounded by the single-stream limit. The
// outer error is the limit; the inner one a text for the finding.
Result<std::expected<std::vector<std::uint8_t>, std::string>> decode_bounded(
    const reader::Object& stream, std::uint64_t limit, PdfError (*limit_error)(std::string)) {
  using Inner = std::expected<std::vector<std::uint8_t>, std::string>;
  // For example, with a limit of 1000 bytes, an oversized stream gives the outer error built from
  // "1000 bytes", while a corrupt stream gives an inner message the caller keeps as a finding.
  auto decoded = decode_stream(stream, limit);
  if (!decoded) {
    if (decoded.error().limit_exceeded) return std::unexpected(limit_error(format("{} bytes", limit)));
    return Inner(std::unexpect, std::move(decoded.error().message));
  }
  return Inner(std::move(*decoded));
}

Result<void> extract_xmp(const reader::Document& document, const Catalog& catalog, const SafetyLimits& limits,
                         PdfDocument& out) {
  // Only a failure to resolve the reference or an exceeded decoding limit is returned as an error.
  // Other problems go into xmp_parse_error, which leaves `out.xmp` unset.
  auto metadata = catalog.dictionary.get("Metadata");
  if (!metadata) return {};
  if (metadata->is_reference()) out.xmp_object = metadata->reference_id();
  auto resolved = resolve_optional(&document, *metadata, limits.max_reference_depth);
  if (!resolved) return std::unexpected(resolved.error());
  if (!resolved->has_value() || !(*resolved)->is_stream()) {
    // A null or missing referenced object is reported the same way as a non-stream value.
    out.xmp_parse_error = "Metadata is not a stream";
    return {};
  }
  // Exceeding the limit aborts the run with an XMP-specific error; other decode failures become a
  // finding below.
  auto decoded = decode_bounded(**resolved, limits.max_decoded_stream_size, &PdfError::xmp_decode_limit);
  if (!decoded) return std::unexpected(decoded.error());
  if (!*decoded) {
    out.xmp_parse_error = decoded->error();
    return {};
  }
  auto parsed = metadata::parse_xmp(**decoded);
  if (parsed) {
    out.xmp = std::move(*parsed);
  } else {
    out.xmp_parse_error = std::move(parsed.error());
  }
  return {};
}

// Fills the summary step by step and returns as soon as an entry is missing or has the wrong type,
// so each flag also implies the ones set before it.
Result<OutputIntentSummary> inspect_output_intent(const reader::Document& document, const reader::Object& element,
                                                  const SafetyLimits& limits) {
  OutputIntentSummary s;
  // The id is kept for indirect entries so that findings can name the object.
  if (element.is_reference()) s.object_id = element.reference_id();
  auto resolved = resolve_optional(&document, element, limits.max_reference_depth);
  if (!resolved) return std::unexpected(resolved.error());
  if (!resolved->has_value()) return s;
  // Without a dictionary to read, only object_id may be set.
  auto dictionary = dictionary_based(**resolved);
  if (!dictionary) return s;
  s.is_dictionary_based = true;
  if (auto subtype = dictionary->get("S")) {
    s.subtype_present = true;
    // S is present here, so a resolution failure is a real error and aborts the whole
    // output-intents extraction.
    auto name = resolved_name(&document, limits.max_reference_depth, *dictionary, "S");
    if (!name) return std::unexpected(name.error());
    s.subtype = *name;
  }
  // DestOutputProfileRef is only tested for presence.
  s.dest_output_profile_ref_present = dictionary->get("DestOutputProfileRef").has_value();
  auto profile = dictionary->get("DestOutputProfile");
  if (!profile) return s;
  s.dest_output_profile_present = true;
  if (profile->is_reference()) s.dest_output_profile_id = profile->reference_id();
  auto stream = resolve_optional(&document, *profile, limits.max_reference_depth);
  if (!stream) return std::unexpected(stream.error());
  // A DestOutputProfile that resolves to nothing or to a non-stream leaves
  // dest_output_profile_is_stream false with `present` true.
  if (!stream->has_value() || !(*stream)->is_stream()) return s;
  s.dest_output_profile_is_stream = true;
  auto decoded = decode_bounded(**stream, limits.max_decoded_stream_size, &PdfError::icc_decode_limit);
  if (!decoded) return std::unexpected(decoded.error());
  // A decoded profile is handed to IccHeader::parse; a decode failure is kept as text instead.
  if (*decoded) {
    s.dest_output_profile_header = IccHeader::parse(**decoded);
  } else {
    s.dest_output_profile_decode_error = decoded->error();
  }
  return s;
}

Result<OutputIntentsSummary> extract_output_intents(const reader::Document& document, const Catalog& catalog,
                                                    const SafetyLimits& limits) {
  OutputIntentsSummary summary;
  auto intents = catalog.dictionary.get("OutputIntents");
  // A missing OutputIntents leaves `present` false; a value that is not an array sets only
  // `present`.
  if (!intents) return summary;
  summary.present = true;
  auto resolved = resolve_optional(&document, *intents, limits.max_reference_depth);
  if (!resolved) return std::unexpected(resolved.error());
  if (!resolved->has_value() || !(*resolved)->is_array()) return summary;
  summary.is_array = true;
  // Entries are summarised in array order, and the first error from any entry fails the whole
  // summary.
  for (std::size_t i = 0; i < (*resolved)->array_size(); ++i) {
    auto entry = inspect_output_intent(document, (*resolved)->array_item(i), limits);
    if (!entry) return std::unexpected(entry.error());
    summary.entries.push_back(std::move(*entry));
  }
  return summary;
}

// Counts the font objects and how many of them have an embedded font program, by walking every
// cross-reference entry.
Result<FontSummary> summarize_fonts(const reader::Document& document, const SafetyLimits& limits) {
  FontSummary fonts;
  // Every object is looked at once: parse them afresh instead of having the
  // reader keep them all.
  reader::ObjectQuery query;
  // The query lets may_match skip objects that cannot be fonts without parsing them; the Type
  // check below still decides.
  query.types = {"Font"};
  for (const auto& entry : document.xref_entries()) {
    if (!document.may_match(entry.id, query)) continue;
    auto object = document.transient_object(entry.id);
    if (!object) continue;
    auto dictionary = dictionary_based(*object);
    if (!dictionary) continue;
    auto type = dictionary->get("Type");
    // Type is read as written, without resolving a reference, so only a direct /Font name counts.
    if (!type || !type->is_name("Font")) continue;
    ++fonts.total;
    auto descriptor = dictionary->get("FontDescriptor");
    if (!descriptor) continue;
    auto resolved = resolve_optional(&document, *descriptor, limits.max_reference_depth);
    if (!resolved) return std::unexpected(resolved.error());
    if (!resolved->has_value() || !(*resolved)->is_dictionary()) continue;
    const reader::Object& d = **resolved;
    // Only the presence of a FontFile, FontFile2 or FontFile3 key counts; the stream behind it is
    // not resolved or checked.
    if (d.get("FontFile") || d.get("FontFile2") || d.get("FontFile3")) ++fonts.embedded;
  }
  return fonts;
}

// Fills the parts of `out` that come from the trailer and catalog. The first resolution or limit
// error stops it, leaving `out` partly filled.
Result<void> normalize(const reader::Document& document, const std::optional<Catalog>& catalog,
                       const SafetyLimits& limits, PdfDocument& out) {
  reader::Object trailer = document.trailer();
  out.catalog_reference = root_reference_id(trailer);

  // `out.encrypted` is settled by the loader, which needs it first.
  auto encrypt = document.encrypt_entry();
  // `encrypt` is dereferenced only under out.encrypted, which prepare_for_validation sets only
  // when this same entry exists and is not null; encrypted must be set before this call.
  if (out.encrypted) {
    if (encrypt->is_reference()) out.encryption_dictionary_object = encrypt->reference_id();
    auto dictionary = resolve_optional(&document, *encrypt, limits.max_reference_depth);
    if (!dictionary) return std::unexpected(dictionary.error());
    std::optional<reader::Object> p;
    if (dictionary->has_value() && (*dictionary)->is_dictionary_based()) p = (*dictionary)->get("P");
    // For example, P = -4 is stored as 0xFFFFFFFFFFFFFFFC, whose low 32 bits are the field's bit
    // pattern.
    if (p && p->is_integer()) {
      // P is a 32-bit field written as a signed integer; keep its bits.
      out.encryption_permissions = static_cast<std::uint64_t>(p->integer_value());
    } else if (auto state = document.encryption().permissions) {
      // Without a usable integer P, the reader's own view of the permissions is used, if it has
      // one.
      out.encryption_permissions = static_cast<std::uint64_t>(*state);
    }
  }

  out.version = utf8_lossy(document.pdf_version());
  out.trailer_keys = document.trailer_keys();  // already in byte order
  // Nothing when the trailer ID is missing or malformed; see extract_trailer_id.
  out.trailer_id = extract_trailer_id(trailer);

  if (auto info = extract_info(document, limits, out); !info) return info;

  // Metadata and output intents exist only through the catalog; without one these fields keep
  // their defaults.
  if (catalog) {
    out.catalog_metadata = inspect_catalog_metadata(document, *catalog, limits);
    if (auto xmp = extract_xmp(document, *catalog, limits, out); !xmp) return xmp;
    auto intents = extract_output_intents(document, *catalog, limits);
    if (!intents) return std::unexpected(intents.error());
    out.output_intents_summary = std::move(*intents);
  }

  // Counts cross-reference entries, the same measure prepare_for_validation checked against
  // max_object_count.
  out.object_count = document.xref_entries().size();
  out.catalog_present = catalog.has_value();
  return {};
}

}  // namespace

namespace model {

Result<ValidationPreparation> prepare_for_validation(std::span<const std::uint8_t> bytes, const SafetyLimits& limits,
                                                     bool with_font_summary) {
  // The scan enforces the input-size limit and the object-header count.
  auto raw_scan = syntax::scan_raw_index(bytes, limits);
  // A limit hit by the raw scan ends preparation before the reader is run.
  if (!raw_scan) return std::unexpected(raw_scan.error());

  auto document = load_document(bytes, limits);
  if (!document) return std::unexpected(document.error());
  // The count is taken after loading, because the reader's cross-reference entries are what later
  // passes iterate.
  std::size_t object_count = document->xref_entries().size();
  if (object_count > limits.max_object_count) {
    return std::unexpected(PdfError::too_many_objects(object_count, limits.max_object_count));
  }

  PdfDocument normalized;
  auto encrypt = document->encrypt_entry();
  // An Encrypt entry whose value is null is treated as no encryption.
  normalized.encrypted = encrypt.has_value() && !encrypt->is_null();
  normalized.encrypted_content_unavailable = normalized.encrypted && !document->encryption().content_available;

  // resolve_catalog may succeed with no catalog; pages and catalog-based fields are then left
  // empty.
  auto catalog = resolve_catalog(*document, document->trailer(), limits.max_reference_depth);
  if (!catalog) return std::unexpected(catalog.error());
  std::optional<std::vector<PageEntry>> pages;
  if (*catalog) {
    auto collected = collect_pages(*document, (*catalog)->dictionary, limits);
    if (!collected) return std::unexpected(collected.error());
    // page_count is recorded even for encrypted documents, whose page list is then dropped.
    normalized.page_count = collected->size();
    // An encrypted document's inspectors do not walk its pages.
    if (!normalized.encrypted) pages = std::move(*collected);
  }

  // normalize takes the catalog as loaded, so encryption and page data must be settled above
  // first.
  if (auto done = normalize(*document, *catalog, limits, normalized); !done) return std::unexpected(done.error());
  // Scanning every object for fonts is optional, since summarize_fonts walks the whole
  // cross-reference table.
  if (with_font_summary) {
    auto fonts = summarize_fonts(*document, limits);
    if (!fonts) return std::unexpected(fonts.error());
    normalized.fonts = *fonts;
  }

  return ValidationPreparation{std::move(normalized), std::move(*document), std::move(*raw_scan),
                               std::move(*catalog), std::move(pages), bytes};
}

}  // namespace model

// Prepares with the font summary; identical to prepare_for_validation with with_font_summary true.
Result<ValidationPreparation> prepare_for_validation_with_font_summary(std::span<const std::uint8_t> bytes,
                                                                       const SafetyLimits& limits) {
  return model::prepare_for_validation(bytes, limits, true);
}

// Prepares without the font summary, leaving `normalized.fonts` at its default.
Result<ValidationPreparation> prepare_for_validation_without_font_summary(std::span<const std::uint8_t> bytes,
                                                                          const SafetyLimits& limits) {
  return model::prepare_for_validation(bytes, limits, false);
}

// Called on an rvalue: `*this` is moved into the pair only after the syntax inspection succeeds,
// so a failure leaves it unmoved.
Result<std::pair<ValidationPreparation, syntax::SyntaxSummary>> ValidationPreparation::with_syntax(
    const SafetyLimits& limits) && {
  auto summary = syntax::inspect(input, raw_scan, document, limits);
  if (!summary) return std::unexpected(summary.error());
  return std::pair<ValidationPreparation, syntax::SyntaxSummary>(std::move(*this), std::move(*summary));
}

Result<void> ValidationPreparation::check_content_limits(const SafetyLimits& limits) const {
  // No page list, because there was no catalog or the document is encrypted, means no content is
  // charged.
  if (!pages) return {};
  // Each stream is decoded once; its size is charged for every page that
  // shows it, as executing the pages would.
  std::map<PdfObjectId, std::uint64_t> decoded_sizes;
  // Running sum of decoded sizes over all pages, checked against max_total_decoded_content_size.
  std::uint64_t total = 0;
  auto check_stream = [&](const reader::Object& stream) -> Result<void> {
    auto id = stream.object_id();
    std::uint64_t size = 0;
    // Only indirect streams are cached by id; a direct stream has no id, so it is decoded every
    // time it is met.
    if (auto known = id ? decoded_sizes.find(*id) : decoded_sizes.end(); known != decoded_sizes.end()) {
      size = known->second;
    } else {
      auto data = decode_stream(stream, limits.max_decoded_stream_size);
      if (!data) {
        if (data.error().limit_exceeded) {
          return std::unexpected(PdfError::content_decode_limit(limits.max_decoded_stream_size));
        }
        // Corrupt data is a finding for the inspectors, not a limit.
      } else {
        size = data->size();
      }
      if (id) decoded_sizes.emplace(*id, size);
    }
    const std::uint64_t bound = limits.max_total_decoded_content_size;
    // The subtraction form avoids overflow. For example, with a bound of 100, total 70 and size
    // 40, 40 > 30 fails, where total + size would have been compared instead.
    if (total > bound || size > bound - total) return std::unexpected(PdfError::total_content_decode_limit(bound));
    total += size;
    return {};
  };
  // Page dictionaries and /Contents arrays are read afresh, not kept.
  auto transient = [&](const reader::Object& value) -> Result<std::optional<reader::Object>> {
    reader::Object current = value;
    // Follows at most max_reference_depth references. With a depth of 2, two hops are taken, and a
    // third reference fails with a reference-depth error.
    for (std::uint64_t round = 0; current.is_reference(); ++round) {
      if (round >= limits.max_reference_depth) return std::unexpected(PdfError::reference_depth(limits.max_reference_depth));
      auto found = document.transient_object(current.reference_id());
      // A reference to a missing object yields no value, and the caller skips it rather than
      // failing.
      if (!found) return std::optional<reader::Object>();
      current = std::move(*found);
    }
    return std::optional<reader::Object>(std::move(current));
  };
  for (const PageEntry& page : *pages) {
    auto id = page.object_id();
    // Pages with an id are reparsed through transient_object; the others are resolved from the
    // page entry itself.
    auto dictionary = id ? document.transient_object(*id) : page.resolve(document);
    // A page that cannot be read as a dictionary, or that has no Contents, adds nothing.
    if (!dictionary || !dictionary->is_dictionary()) continue;
    auto contents = dictionary->get("Contents");
    if (!contents) continue;
    auto resolved = transient(*contents);
    if (!resolved) return std::unexpected(resolved.error());
    if (!resolved->has_value()) continue;
    // Contents may be one stream or an array of them. Non-stream array elements are skipped, and a
    // shared stream is charged once per page that lists it.
    if ((*resolved)->is_stream()) {
      if (auto r = check_stream(**resolved); !r) return r;
    } else if ((*resolved)->is_array()) {
      for (std::size_t i = 0; i < (*resolved)->array_size(); ++i) {
        auto element = transient((*resolved)->array_item(i));
        if (!element) return std::unexpected(element.error());
        if (element->has_value() && (*element)->is_stream()) {
          if (auto r = check_stream(**element); !r) return r;
        }
      }
    }
  }
  return {};
}

// ------------------------------------------------------------ text forms

namespace {
// Declared ahead so that object_comparison_text can start the recursion at depth 0.
std::string comparison_text(const reader::Object& object, int depth);
}

std::string object_comparison_text(const reader::Object& object) { return comparison_text(object, 0); }

namespace {

// The reader bounds array nesting; the cap here only keeps the recursion
// independent of that.
constexpr int max_text_depth = 512;

// Renders a value as short text for comparisons and messages. Compound values other than arrays
// show only their size, not their contents.
std::string comparison_text(const reader::Object& object, int depth) {
  using K = reader::ObjectKind;
  switch (object.kind()) {
    // A null renders as the text "null", not as an empty string.
    case K::Null: return "null";
    // The value is deliberately not shown: the information-dictionary rules
    // compare texts, and a boolean never matches an XMP text either way.
    case K::Boolean: return "<boolean>";
    // Integers use std::to_string, so -7 becomes "-7".
    case K::Integer: return std::to_string(object.integer_value());
    case K::Real: {
      char buffer[64];
      // Six decimals, then trailing zeros are trimmed while keeping one digit after the point. For
      // example, 1.5 prints "1.500000" and becomes "1.5", and 2.0 becomes "2.0".
      std::snprintf(buffer, sizeof buffer, "%.6f", object.real_value());
      std::string text = buffer;
      while (text.size() > 2 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
      return text;
    }
    // Names get their leading '/' back, with bytes that are not valid UTF-8 replaced through
    // utf8_lossy.
    case K::Name: return "/" + utf8_lossy(object.name());
    case K::String: return decode_pdf_text_string(object.string_bytes());
    case K::Array: {
      std::string text = "[";
      for (std::size_t i = 0; i < object.array_size(); ++i) {
        if (i) text += ", ";
        // Below the depth cap, items recurse. At the cap, every item of that array, whatever its
        // kind, renders as "[...]".
        text += depth < max_text_depth ? comparison_text(object.array_item(i), depth + 1) : "[...]";
      }
      return text + "]";
    }
    // Dictionaries and streams show only their entry count or raw data length.
    case K::Dictionary: return format("dictionary(size = {})", object.dictionary_size());
    case K::Stream: return format("stream(size = {})", object.raw_data_length());
    case K::Reference: {
      PdfObjectId id = object.reference_id();
      // A reference renders as "number generation R", e.g. "12 0 R", and is never resolved.
      return format("{} {} R", id.object_number, id.generation);
    }
    case K::Other: return "<other>";
  }
  // A kind value outside the cases above yields an empty text.
  return {};
}

}  // namespace


}  // namespace vellox

namespace vellox {

// The accessors only forward to the referenced preparation, which must outlive the context.
const reader::Document& InspectionContext::document() const { return preparation.document; }
std::span<const std::uint8_t> InspectionContext::input() const { return preparation.input; }
const PdfDocument& InspectionContext::normalized() const { return preparation.normalized; }
const std::optional<Catalog>& InspectionContext::catalog() const { return preparation.catalog; }
const std::optional<std::vector<PageEntry>>& InspectionContext::pages() const { return preparation.pages; }

}  // namespace vellox
