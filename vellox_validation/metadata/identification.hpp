#pragma once
// The PDF/A and PDF/UA identification properties: the lexical-prefix tests
// that run while the XMP packet is parsed, and the PDF and XMP dates that the
// document-information consistency rules compare.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vellox_validation/xml/document.hpp"

namespace vellox::metadata {

// Whether the first top-level property (namespace_uri, name) is written with
// a prefix other than `expected_prefix`. A missing property, or one written
// without a prefix, is not wrong.
bool identification_property_has_wrong_prefix(xml::Node root, std::string_view text,
                                              std::string_view namespace_uri, std::string_view name,
                                              std::string_view expected_prefix);

// Tests 4 to 7: pdfaid:part, conformance, amd, corr with a prefix other than
// "pdfaid".
std::set<std::uint8_t> inspect_identification_prefixes(xml::Node root, std::string_view text);

// Tests 3 to 5: pdfuaid:part, amd, corr with a prefix other than "pdfuaid".
std::set<std::uint8_t> inspect_pdfua_identification_prefixes(xml::Node root, std::string_view text);

// A time zone: a fixed offset east of UTC, or the machine's local zone.
struct DateZone {
  std::optional<std::int32_t> fixed_minutes;  // absent: local time

  static DateZone fixed(std::int32_t minutes) { return DateZone{minutes}; }
  static DateZone local() { return DateZone{}; }
  bool is_local() const { return !fixed_minutes; }
  friend bool operator==(const DateZone&, const DateZone&) = default;
};

// Julian before 15 October 1582 and Gregorian from then on, or Gregorian
// rules for every year.
enum class CalendarKind : std::uint8_t { JavaGregorian, ProlepticGregorian };

// A calendar date and time. Fields outside their usual ranges carry over
// (month_index into the year, the others as durations).
struct ParsedDate {
  std::int32_t year = 0;
  std::int32_t month_index = 0;  // month minus one
  std::int32_t day = 0;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
  std::int32_t millisecond = 0;
  DateZone zone;
  CalendarKind calendar = CalendarKind::ProlepticGregorian;

  // A PDF date string (ISO 32000-1 7.9.4), "D:YYYYMMDDHHmmSSOHH'mm".
  static std::optional<ParsedDate> from_pdf(std::string_view text);
  // An XMP Date value (ISO 16684-1, 8.2.1.2: a subset of ISO 8601).
  static std::optional<ParsedDate> from_xmp(std::string_view text);
  // Milliseconds since 1970-01-01T00:00Z, or nothing when not representable.
  std::optional<std::int64_t> instant_millis() const;

  friend bool operator==(const ParsedDate&, const ParsedDate&) = default;
};

// Both texts parse and denote the same instant.
bool dates_equivalent(std::string_view info_text, std::string_view xmp_text);

}  // namespace vellox::metadata
