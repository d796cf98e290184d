// The rules that read the summaries of several rooms: trailer identifiers
// (scanner and reader), implementation limits and stream rules (scanner and
// content executor), and the PDF/A document features (structure walk and
// actions).

#include "vellox_validation/validation/summary_rules.hpp"

#include <algorithm>

#include "vellox_validation/core/format.hpp"

namespace vellox {
namespace {

// True only when the optional holds a non-empty string. The PDF/A-2/3 branch of
// validate_trailer_ids uses it, so an empty ID value fails there, while the PDF/A-1 branch checks
// only that an ID is present.
bool present_and_non_empty(const std::optional<std::string>& id) { return id && !id->empty(); }

// These rule identifiers are shared by the scanned-object findings and the content executor's
// findings, so both sources report under the same rule.
constexpr std::string_view integer_range_rule = "PDFA1B-INTEGER-RANGE-001";
constexpr std::string_view real_range_rule = "PDFA1B-REAL-RANGE-001";
constexpr std::string_view string_length_rule = "PDFA1B-STRING-LENGTH-001";
constexpr std::string_view name_length_rule = "PDFA1B-NAME-LENGTH-001";
constexpr std::string_view real_minimum_rule = "PDFA1B-REAL-MINIMUM-001";

// Pushes a conformance failure without an object identifier, and only when `condition` holds. It
// is used for rules whose summaries carry a flag rather than a list of objects.
void push_if(bool condition, std::string_view rule_id, std::string_view message, ValidationFailures& failures) {
  if (condition) failures.push(failure(rule_id, std::string(message), std::nullopt, FailureCategory::Conformance));
}

}  // namespace

namespace syntax {

void validate_trailer_ids(ValidationProfile profile, const HeaderSummary& header, const PdfDocument& document,
                          ValidationFailures& failures) {
  // Non-PDF/A profiles get no trailer findings at all.
  if (!profile.is_pdfa()) return;
  bool passes = false;
  // In PDF/A-1 a linearized file is judged only by the scanner's flag for its first-page trailer.
  // A non-linearized file passes with either the scanner's last trailer ID or the reader's
  // document trailer ID.
  if (profile.is_pdfa_1()) {
    // ISO 19005-1 6.1.3: the ID of the first-page trailer of a linearized
    // file, otherwise of the (last) file trailer.
    passes = header.is_linearized ? header.has_first_linearized_trailer_id
                                   : header.last_trailer_id.has_value() || document.trailer_id.has_value();
  } else {
    // PDF/A-2/3 read only the scanner's values, never the reader's document trailer ID, and an
    // empty ID string does not pass.
    passes = header.is_linearized ? present_and_non_empty(header.first_linearized_trailer_id)
                                  : present_and_non_empty(header.last_trailer_id);
  }
  if (!passes) {
    failures.push_conformance("PDFA1B-TRAILER-ID-001", "the applicable document trailer does not contain an ID entry");
  }
  // This fires only for a linearized PDF/A-1 file whose last trailer has an ID. If the first-page
  // ID is absent or holds a different value, the mismatch is reported, independently of the
  // TRAILER-ID result above.
  if (profile.is_pdfa_1() && header.is_linearized && header.last_trailer_id &&
      (!header.first_linearized_trailer_id || *header.first_linearized_trailer_id != *header.last_trailer_id)) {
    failures.push_conformance("PDFA1B-LINEARIZED-TRAILER-ID-001",
                     "the first-page and last trailer ID values differ in a linearized PDF");
  }
}

}  // namespace syntax

namespace object_limits {

void validate_object_limits(ValidationProfile profile, const ObjectLimitsSummary& summary,
                            const ContentExecutionSummary& content, ValidationFailures& failures) {
  if (!profile.is_pdfa()) return;
  const bool pdfa_1 = profile.is_pdfa_1();
  // The integer list is the same for every PDF/A profile. For reals and strings the PDF/A-2 lists
  // are chosen for PDF/A-2/3, so each rule ID reads the list matching the profile's limits.
  aggregate_object_failures(summary.out_of_range_integers, integer_range_rule, "an integer is outside the inclusive PDF/A-1 range",
                  failures);
  aggregate_object_failures(pdfa_1 ? summary.out_of_range_reals : summary.out_of_range_reals_pdfa_2, real_range_rule,
                  "a real number is outside the inclusive PDF/A range", failures);
  aggregate_object_failures(pdfa_1 ? summary.overlong_strings : summary.overlong_strings_pdfa_2, string_length_rule,
                  "a string exceeds the PDF/A string-length limit", failures);
  aggregate_object_failures(summary.overlong_names, name_length_rule, "a name exceeds the 127-byte PDF/A-1 limit", failures);
  // The array and dictionary entry limits are evaluated only for PDF/A-1.
  if (pdfa_1) {
    aggregate_object_failures(summary.oversized_arrays, "PDFA1B-ARRAY-LENGTH-001",
                    "an array exceeds the 8,191-entry PDF/A-1 limit", failures);
    aggregate_object_failures(summary.oversized_dictionaries, "PDFA1B-DICTIONARY-LENGTH-001",
                    "a dictionary exceeds the 4,095-entry PDF/A-1 limit", failures);
  }

  // The content executor's own findings, each list joined into one failure.
  aggregate_failures_with_location(content.out_of_range_integers, integer_range_rule, std::nullopt, failures);
  // Content findings depend on the profile. PDF/A-1 reports content reals under the range rule,
  // PDF/A-2/3 report content strings from the PDF/A-2 list, and names are reported in both
  // branches.
  if (pdfa_1) {
    aggregate_failures_with_location(content.out_of_range_reals, real_range_rule, std::nullopt, failures);
    aggregate_failures_with_location(content.overlong_strings, string_length_rule, std::nullopt, failures);
    aggregate_failures_with_location(content.overlong_names, name_length_rule, std::nullopt, failures);
  } else {
    aggregate_failures_with_location(content.overlong_strings_pdfa_2, string_length_rule, std::nullopt, failures);
    aggregate_failures_with_location(content.overlong_names, name_length_rule, std::nullopt, failures);
    // The real-minimum rule exists only for PDF/A-2/3. It merges scanner and content underflows
    // into one failure.
    const auto& syntax_underflows = summary.underflow_reals_pdfa_2;
    const auto& content_underflows = content.underflow_reals_pdfa_2;
    if (!syntax_underflows.empty() || !content_underflows.empty()) {
      // The failure points at the first scanner underflow when there is one, otherwise at the
      // first content finding's object, which may itself be empty.
      std::optional<PdfObjectId> id =
          !syntax_underflows.empty() ? std::optional<PdfObjectId>(syntax_underflows.front())
                                     : content_underflows.first().object_id;
      // The check count is the number of underflows from both sources. It is added with
      // saturation, so very large counts cannot wrap around.
      failures.push_with_check_count(
          failure(real_minimum_rule, "a real number is nonzero but closer to zero than the PDF/A-2/3 minimum", id,
                  FailureCategory::Conformance),
          saturating_add(syntax_underflows.size(), content_underflows.size()));
    }
  }

  // The indirect-object limit is a single flag with no object, checked for every PDF/A profile.
  if (summary.too_many_indirect_objects) {
    failures.push(failure("PDFA1B-INDIRECT-OBJECT-COUNT-001",
                          "the document exceeds the 8,388,607 indirect-object PDF/A-1 limit", std::nullopt,
                          FailureCategory::Conformance));
  }
}

}  // namespace object_limits

namespace stream_safety {

void validate_stream_safety(ValidationProfile profile, const StreamSafetySummary& summary,
                            const ContentExecutionSummary& content, ValidationFailures& failures) {
  if (!profile.is_pdfa()) return;
  const bool pdfa_1 = profile.is_pdfa_1();

  // All external-data entries become one failure. For example, stream 12 0 with keys F and FFilter
  // plus stream 15 0 with FDecodeParms give the message "stream object 12 0 contains F, FFilter;
  // stream object 15 0 contains FDecodeParms".
  if (!summary.external_stream_entries.empty()) {
    std::string message;
    for (const StreamFailure& entry : summary.external_stream_entries) {
      std::string keys;
      for (const std::string& key : entry.keys) keys += (keys.empty() ? "" : ", ") + key;
      if (!message.empty()) message += "; ";
      message += format("stream object {} {} contains {}", entry.object_id.object_number, entry.object_id.generation,
                        keys);
    }
    std::optional<PdfObjectId> id;
    // The failure carries an object ID only when exactly one stream is listed. With several
    // streams the message alone names them.
    if (summary.external_stream_entries.size() == 1) id = summary.external_stream_entries.front().object_id;
    failures.push_with_check_count(
        failure("PDFA1B-STREAM-EXTERNAL-DATA-001", std::move(message), id, FailureCategory::Conformance),
        summary.external_stream_entries.size());
  }

  // PDF/A-1 checks only LZWDecode. PDF/A-2/3 check a wider filter list that already includes
  // LZWDecode, and only they evaluate the signature rules.
  if (pdfa_1) {
    aggregate_object_failures(summary.lzw_filters, "PDFA1B-STREAM-LZW-001",
                "a parsed stream declares the forbidden LZWDecode filter", failures);
  } else {
    aggregate_object_failures(summary.invalid_filters_pdfa2, "PDFA1B-STREAM-FILTER-001",
                "a parsed stream declares a filter that PDF/A-2 and PDF/A-3 do not permit, including LZWDecode",
                failures);
    aggregate_object_failures(summary.invalid_signature_byte_ranges, "PDFA1B-SIGNATURE-BYTERANGE-001",
                "a signature /ByteRange does not cover the complete PDF except for its signature contents", failures);
    aggregate_object_failures(summary.invalid_signature_certificates, "PDFA1B-SIGNATURE-CERTIFICATE-001",
                "a parsed PKCS#7 signature does not contain a signing certificate", failures);
    aggregate_object_failures(summary.invalid_signature_signer_counts, "PDFA1B-SIGNATURE-SIGNER-COUNT-001",
                "a parsed PKCS#7 signature does not contain exactly one signer", failures);
    // The inline-image finding is a single context string from the content executor. It is
    // reported once, without an object.
    if (content.inline_image_invalid_filter_context) {
      failures.push(failure("PDFA1B-INLINE-IMAGE-FILTER-001",
                            format("{} declares a filter that PDF/A-2 and PDF/A-3 do not permit",
                                   *content.inline_image_invalid_filter_context),
                            std::nullopt, FailureCategory::Conformance));
    }
  }

  // The xref-stream rule is PDF/A-1 only. It fires on the trailer flag or on listed objects,
  // whichever is present.
  if (pdfa_1 && (summary.has_xref_stream || !summary.xref_streams.empty())) {
    // The trailer's xref stream may not be among the listed objects: it still
    // counts as one.
    std::optional<PdfObjectId> id;
    // As with external streams, an object ID is attached only when exactly one xref stream is
    // listed.
    if (summary.xref_streams.size() == 1) id = summary.xref_streams.front();
    // The check count is at least 1, so a trailer-only xref stream with an empty list still
    // counts. Three listed streams give 3.
    failures.push_with_check_count(
        failure("PDFA1B-XREF-STREAM-001", "the document contains an xref stream", id, FailureCategory::Conformance),
        std::max<std::size_t>(summary.xref_streams.size(), 1));
  }

  // The hex-string flags from the scanner and the content executor are OR-ed, so each rule yields
  // at most one failure per document.
  push_if(summary.has_odd_hex_string || content.has_odd_hex_string, "PDFA1B-HEX-STRING-LENGTH-001",
          "a hexadecimal string contains an odd number of non-whitespace characters", failures);
  push_if(summary.has_non_hex_character || content.has_non_hex_character, "PDFA1B-HEX-STRING-CHARACTERS-001",
          "a hexadecimal string contains a non-hexadecimal character", failures);
  // Subsection spacing is PDF/A-1 only. The xref EOL, object syntax, stream length and stream EOL
  // checks below run for every PDF/A profile.
  push_if(pdfa_1 && summary.has_invalid_xref_subsection_spacing, "PDFA1B-XREF-SUBSECTION-SPACING-001",
          "an xref subsection header does not separate its numbers with one SPACE character", failures);
  push_if(summary.has_invalid_xref_eol, "PDFA1B-XREF-EOL-001",
          "the xref keyword is not followed by exactly one EOL marker", failures);
  push_if(summary.has_invalid_indirect_object_syntax, "PDFA1B-INDIRECT-OBJECT-SYNTAX-001",
          "an indirect object header or endobj keyword has invalid PDF/A-1 spacing", failures);
  aggregate_object_failures(summary.invalid_lengths, "PDFA1B-STREAM-LENGTH-001", "a stream /Length does not match its raw content length",
              failures);
  aggregate_object_failures(summary.invalid_eol_markers, "PDFA1B-STREAM-EOL-001",
              "a stream has invalid EOL markers around stream data", failures);
}

}  // namespace stream_safety

namespace document_features {

void validate_document_features(ValidationProfile profile, const DocumentFeatureSummary& summary,
                                const ActionSummary& actions, ValidationFailures& failures) {
  if (!profile.is_pdfa()) return;
  // PDF/A-1 evaluates only these two catalog checks, both located at the catalog. The early return
  // keeps every later rule out of PDF/A-1.
  if (profile.is_pdfa_1()) {
    // PDF/A-1 forbids embedded files and optional content (ISO 19005-1 6.1.11, 6.1.13).
    if (summary.contains_embedded_files_name) {
      failures.push_conformance("PDFA1B-NAMES-EMBEDDED-FILES-001",
                       "the catalog Names dictionary contains an EmbeddedFiles entry", summary.catalog_id);
    }
    if (summary.contains_optional_content) {
      failures.push_conformance("PDFA1B-OPTIONAL-CONTENT-001", "the document catalog contains an OCProperties entry",
                       summary.catalog_id);
    }
    return;
  }
  // The PDF/A-2/3 feature rules are pushed in this fixed order, which is the reporting order
  // promised by the declaration.
  aggregate_failures(summary.invalid_page_boundaries, "PDFA1B-PAGE-BOUNDARY-001", failures);
  aggregate_failures(summary.pages_with_pres_steps, "PDFA1B-PRES-STEPS-001", failures);
  aggregate_failures(summary.catalog_with_requirements, "PDFA1B-CATALOG-REQUIREMENTS-001", failures);
  aggregate_failures(summary.catalog_with_alternate_presentations, "PDFA1B-ALTERNATE-PRESENTATIONS-001", failures);
  aggregate_failures(summary.catalog_with_needs_rendering, "PDFA1B-CATALOG-NEEDS-RENDERING-001", failures);
  aggregate_failures(summary.permissions_with_invalid_keys, "PDFA1B-PERMS-ENTRIES-001", failures);
  aggregate_failures(summary.acro_forms_with_xfa, "PDFA1B-ACROFORM-XFA-001", failures);
  aggregate_failures(summary.optional_content_missing_names, "PDFA1B-OPTIONAL-CONTENT-NAME-001", failures);
  aggregate_failures(summary.optional_content_duplicate_names, "PDFA1B-OPTIONAL-CONTENT-DUPLICATE-NAME-001",
                     failures);
  aggregate_failures(summary.optional_content_invalid_orders, "PDFA1B-OPTIONAL-CONTENT-ORDER-001", failures);
  aggregate_failures(summary.optional_content_as_entries, "PDFA1B-OPTIONAL-CONTENT-AS-001", failures);
  aggregate_failures(summary.signature_refs_with_digest_keys, "PDFA1B-SIGNATURE-REFERENCE-001", failures);
  aggregate_failures(summary.file_specs_missing_f_or_uf, "PDFA1B-FILE-SPEC-F-AND-UF-001", failures);
  // File specifications found by the action walk feed the same rule ID as those found by the
  // structure walk, after them.
  aggregate_failures(actions.file_specs_missing_f_or_uf, "PDFA1B-FILE-SPEC-F-AND-UF-001", failures);
  // Embedded files must be PDF/A only under PDF/A-2. Under PDF/A-3 they are instead checked for
  // MIME type, AFRelationship and association.
  if (profile.is_pdfa_2()) {
    aggregate_failures(summary.embedded_files_not_pdfa, "PDFA1B-EMBEDDED-FILE-PDFA-001", failures);
  }
  if (profile.is_pdfa_3()) {
    aggregate_failures(summary.embedded_files_with_invalid_mime, "PDFA1B-EMBEDDED-FILE-MIME-001", failures);
    aggregate_failures(summary.file_specs_missing_af_relationship, "PDFA1B-FILE-SPEC-AF-RELATIONSHIP-001", failures);
    aggregate_failures(summary.file_specs_not_associated, "PDFA1B-FILE-SPEC-ASSOCIATION-001", failures);
  }
}

}  // namespace document_features

}  // namespace vellox
