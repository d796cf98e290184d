// The PDF/A and PDF/UA identification rules and the consistency of the
// document information dictionary with the XMP metadata (ISO 19005-1 6.7.3,
// 6.7.11; ISO 14289-1 5).

#include "vellox_validation/validation/identification_rules.hpp"

#include <algorithm>

#include "vellox_validation/core/format.hpp"
#include "vellox_validation/core/text.hpp"
#include "vellox_validation/metadata/values.hpp"

namespace vellox::metadata {
namespace {

// Fixes the Metadata category for every failure built in this file.
ValidationFailure metadata_failure(std::string_view rule_id, std::string message,
                                   std::optional<PdfObjectId> object_id) {
  return failure(rule_id, std::move(message), object_id, FailureCategory::Metadata);
}

// ------------------------------------------------------------ declared values

struct DeclaredExpectation {
  std::string_view label;
  std::string_view expected;
};

// Gives the label and expected text for a failure message. Profiles without a PDF/A part fall back
// to part 1 and conformance B. For example, PdfA2u yields "PDF/A part"/"one value 2" and "PDF/A
// conformance"/"one U". The trailing return is reached only for a value outside the enum.
DeclaredExpectation expectation(ValidationProfile profile, DeclaredProperty property) {
  switch (property) {
    case DeclaredProperty::PdfaPart: {
      int part = profile.pdfa_part().value_or(1);
      return {"PDF/A part", part == 1 ? "one value 1" : part == 2 ? "one value 2" : "one value 3"};
    }
    case DeclaredProperty::PdfaConformance: {
      char level = profile.pdfa_conformance().value_or('B');
      return {"PDF/A conformance", level == 'A' ? "one A" : level == 'U' ? "one U" : "one B"};
    }
    case DeclaredProperty::PdfuaPart: return {"PDF/UA part", "one value 1"};
  }
  return {"", ""};
}

// Conformance must be exactly one character equal to the profile's level, except that PdfA1b
// accepts either A or B. Parts are compared as integers through xmp_integer_value, so any text
// that parses to the expected number matches. PdfuaPart always expects 1.
bool declared_value_matches(const std::string& value, ValidationProfile profile, DeclaredProperty property) {
  if (property == DeclaredProperty::PdfaConformance) {
    if (value.size() != 1) return false;
    char level = profile.pdfa_conformance().value_or('B');
    // A PDF/A-1a file also conforms to PDF/A-1b.
    if (profile == ValidationProfile::PdfA1b) return value == "A" || value == "B";
    return value[0] == level;
  }
  int expected = property == DeclaredProperty::PdfuaPart ? 1 : profile.pdfa_part().value_or(1);
  auto number = xmp_integer_value(value);
  return number && *number == expected;
}

// ------------------------------------------------------------ info rows

bool single_byte_equal(const std::string& info, std::span<const std::string> xmp) {
  // A byte-exact comparison; zero or several XMP values never match.
  return xmp.size() == 1 && xmp.front() == info;
}

bool single_date_equivalent(const std::string& info, std::span<const std::string> xmp) {
  // Uses dates_equivalent rather than string equality, and again only matches when there is
  // exactly one XMP value.
  return xmp.size() == 1 && dates_equivalent(info, xmp.front());
}

// Used to build the key under which a malformed date property appears in
// invalid_predefined_xmp_value_types.
constexpr std::string_view xmp_basic_namespace = "http://ns.adobe.com/xap/1.0/";

}  // namespace

// ------------------------------------------------------------ identification

std::optional<ValidationFailure> require_single_declared_value(const std::vector<std::string>* values,
                                                               ValidationProfile profile, DeclaredProperty property,
                                                               std::string_view rule_id,
                                                               std::optional<PdfObjectId> object_id) {
  // A missing XMP gets its own message only for the PDF/UA part. For the PDF/A properties, a null
  // list is treated as empty and gets the generic message listing no values.
  if (values == nullptr && property == DeclaredProperty::PdfuaPart) {
    return metadata_failure(rule_id, "XMP has no pdfuaid:part declaration", object_id);
  }
  static const std::vector<std::string> none;
  const std::vector<std::string>& list = values ? *values : none;
  // Success needs exactly one value that also matches. For example, pdfa_parts ["2","2"] fails on
  // the count even though each value matches PdfA2b.
  if (list.size() == 1 && declared_value_matches(list.front(), profile, property)) return std::nullopt;
  DeclaredExpectation e = expectation(profile, property);
  return metadata_failure(rule_id, format("XMP declares {} values {}, expected exactly {}", e.label, list_form(list),
                                          e.expected),
                          object_id);
}

void validate_pdfa_identification(ValidationProfile profile, const PdfDocument& document,
                                  ValidationFailures& failures) {
  const std::optional<XmpMetadata>& xmp = document.xmp;
  if (xmp) {
    // Test numbers 4 to 6 map to the part, conformance and amd prefix rules. Test 7 (corr) is
    // skipped for PDF/A-1, and any other number is ignored.
    for (std::uint8_t test : xmp->identification_prefix_failed_tests) {
      std::string_view property;
      std::string_view rule_id;
      switch (test) {
        case 4: property = "part", rule_id = "PDFA1B-ID-PART-PREFIX-001"; break;
        case 5: property = "conformance", rule_id = "PDFA1B-ID-CONFORMANCE-PREFIX-001"; break;
        case 6: property = "amd", rule_id = "PDFA1B-ID-AMD-PREFIX-001"; break;
        // pdfaid:corr is not a PDF/A-1 identification property.
        case 7:
          // This continue applies to the enclosing for loop, so no failure is pushed for this
          // test.
          if (profile.is_pdfa_1()) continue;
          property = "corr", rule_id = "PDFA1B-ID-CORR-PREFIX-001";
          break;
        default: continue;
      }
      failures.push(metadata_failure(
          rule_id, format("the PDF/A identification {} property uses a lexical prefix other than pdfaid", property),
          document.xmp_object));
    }
  }
  // The prefix rules run before this check, so they can appear even when the schema is missing.
  // After a schema failure, part and conformance are not checked.
  if (!xmp || !xmp->pdfa_identification_present) {
    failures.push(metadata_failure("PDFA1B-ID-SCHEMA-001", "XMP does not contain the PDF/A Identification schema",
                                   document.xmp_object));
    return;
  }
  if (auto f = require_single_declared_value(&xmp->pdfa_parts, profile, DeclaredProperty::PdfaPart,
                                             "PDFA1B-ID-PART-001", document.xmp_object)) {
    failures.push(std::move(*f));
  }
  // Profiles that require a tagged structure report conformance under the 1A rule id; all others
  // use the 1B id.
  std::string_view conformance_rule =
      profile.requires_tagged_structure() ? "PDFA1A-ID-CONFORMANCE-001" : "PDFA1B-ID-CONFORMANCE-001";
  if (auto f = require_single_declared_value(&xmp->pdfa_conformances, profile, DeclaredProperty::PdfaConformance,
                                             conformance_rule, document.xmp_object)) {
    failures.push(std::move(*f));
  }
}

void validate_pdfua_identification(const PdfDocument& document, ValidationFailures& failures) {
  const std::optional<XmpMetadata>& xmp = document.xmp;
  // Unlike the PDF/A check, there is no early return here. The part is still checked after a
  // missing schema.
  if (!xmp || !xmp->pdfua_identification_present) {
    failures.push(metadata_failure("PDFUA1-ID-SCHEMA-001", "XMP does not contain the PDF/UA Identification schema",
                                   document.xmp_object));
  }
  // Passing null when XMP is absent selects the dedicated "no pdfuaid:part declaration" message.
  if (auto f = require_single_declared_value(xmp ? &xmp->pdfua_parts : nullptr, ValidationProfile::PdfUa1,
                                             DeclaredProperty::PdfuaPart, "PDFUA1-ID-PART-001", document.xmp_object)) {
    failures.push(std::move(*f));
  }
  if (!xmp) return;
  struct PrefixRule {
    std::uint8_t test;
    std::string_view rule_id;
    std::string_view message;
  };
  // Test numbers 3, 4 and 5 map to the part, amd and corr rules. Failures are pushed in this
  // table's order, whatever the order of the set.
  static constexpr PrefixRule prefix_rules[] = {
      {3, "PDFUA1-ID-PART-PREFIX-001",
       "the PDF/UA identification part property uses a lexical prefix other than pdfuaid"},
      {4, "PDFUA1-ID-AMD-PREFIX-001", "the PDF/UA identification amd property uses a lexical prefix other than pdfuaid"},
      {5, "PDFUA1-ID-CORR-PREFIX-001",
       "the PDF/UA identification corr property uses a lexical prefix other than pdfuaid"},
  };
  for (const PrefixRule& rule : prefix_rules) {
    if (xmp->pdfua_identification_prefix_failed_tests.contains(rule.test)) {
      failures.push(metadata_failure(rule.rule_id, std::string(rule.message), document.xmp_object));
    }
  }
}

// ------------------------------------------------------------ info consistency

void compare_field(const DocumentMetadata& info, std::string_view key, std::span<const std::string> xmp_values,
                   std::string_view xmp_label, std::string_view rule_id, std::optional<PdfObjectId> object_id,
                   const std::function<bool(const std::string&, std::span<const std::string>)>& equivalent,
                   ValidationFailures& failures) {
  // A key missing from Info produces nothing; only entries present in Info are compared.
  auto entry = info.find(std::string(key));
  if (entry == info.end() || equivalent(entry->second, xmp_values)) return;
  failures.push(metadata_failure(
      rule_id, format("Info {} {} is not equivalent to {} {}", key, quoted(entry->second), xmp_label,
                      list_form(xmp_values)),
      object_id));
}

void validate_info_consistency(const PdfDocument& document, ValidationFailures& failures) {
  const DocumentMetadata& info = document.info;
  const std::optional<XmpMetadata>& xmp = document.xmp;
  const auto object = document.info_object;
  static const std::vector<std::string> none;
  // Reads an XMP field through a member pointer. Without XMP it returns a shared empty list, so
  // each present Info entry is still compared and fails against no values.
  auto values = [&](const std::vector<std::string> XmpMetadata::*field) -> const std::vector<std::string>& {
    return xmp ? (*xmp).*field : none;
  };

  compare_field(info, "Title", values(&XmpMetadata::title_x_default), "dc:title['x-default']",
                "PDFA1B-INFO-TITLE-001", object, single_byte_equal, failures);

  if (auto author = info.find("Author"); author != info.end()) {
    // Author needs exactly one dc:creator container holding exactly one creator equal to the Info
    // text. The message shows None when there is no XMP.
    bool equal = xmp && xmp->creator_container_count == 1 && single_byte_equal(author->second, xmp->creators);
    if (!equal) {
      std::string creators = xmp ? format("Some({})", list_form(xmp->creators)) : std::string("None");
      failures.push(metadata_failure(
          "PDFA1B-INFO-AUTHOR-001",
          format("Info Author {} does not equal the sole dc:creator entry {}", quoted(author->second), creators),
          object));
    }
  }

  compare_field(info, "Subject", values(&XmpMetadata::description_x_default), "dc:description['x-default']",
                "PDFA1B-INFO-SUBJECT-001", object, single_byte_equal, failures);
  compare_field(info, "Keywords", values(&XmpMetadata::keywords), "pdf:Keywords", "PDFA1B-INFO-KEYWORDS-001", object,
                single_byte_equal, failures);
  compare_field(info, "Creator", values(&XmpMetadata::creator_tools), "xmp:CreatorTool", "PDFA1B-INFO-CREATOR-001",
                object, single_byte_equal, failures);
  compare_field(info, "Producer", values(&XmpMetadata::producers), "pdf:Producer", "PDFA1B-INFO-PRODUCER-001",
                object, single_byte_equal, failures);

  // A date whose XMP counterpart is missing or already reported as
  // malformed is not compared.
  if (!xmp) return;
  auto date_row = [&](std::string_view key, const std::vector<std::string>& dates, std::string_view label,
                      std::string_view property, std::string_view rule_id) {
    if (dates.empty()) return;
    if (xmp->invalid_predefined_xmp_value_types.contains(
            format("{{{}}}{} (date)", xmp_basic_namespace, property))) {
      return;
    }
    compare_field(info, key, dates, label, rule_id, object, single_date_equivalent, failures);
  };
  // Dates are compared only when XMP exists, unlike the text rows above, which run even without
  // it.
  date_row("CreationDate", xmp->create_dates, "xmp:CreateDate", "CreateDate", "PDFA1B-INFO-CREATIONDATE-001");
  date_row("ModDate", xmp->modify_dates, "xmp:ModifyDate", "ModifyDate", "PDFA1B-INFO-MODDATE-001");
}

}  // namespace vellox::metadata
