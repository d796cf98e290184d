#include "vellox_validation/metadata/identification.hpp"

#include <time.h>

#include <algorithm>
#include <array>
#include <limits>

#include "vellox_validation/format.hpp"
#include "vellox_validation/metadata/namespaces.hpp"
#include "vellox_validation/metadata/values.hpp"
#include "vellox_validation/metadata/xmp_properties.hpp"
#include "vellox_validation/text.hpp"

namespace vellox::metadata {
namespace {

// ------------------------------------------------------------ message forms

ValidationFailure metadata_failure(std::string_view rule_id, std::string message,
                                   std::optional<PdfObjectId> object_id) {
  return failure(rule_id, std::move(message), object_id, FailureCategory::Metadata);
}

// ------------------------------------------------------------ declared values

struct DeclaredExpectation {
  std::string_view label;
  std::string_view expected;
};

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

// ------------------------------------------------------------ dates

// The text as UTF-16 code units; PDF dates are read unit by unit.
std::vector<char16_t> utf16_units(std::string_view text) {
  std::vector<char16_t> units;
  std::size_t position = 0;
  while (position < text.size()) {
    char32_t c = next_code_point(text, position);
    if (c >= 0x10000) {
      c -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  return units;
}

std::optional<int> unit_digit(char16_t unit) {
  if (unit >= 0xD800 && unit <= 0xDFFF) return std::nullopt;
  return unicode_decimal_digit(unit);
}

// Two digits at `at`, or nothing.
std::optional<int> two_digits(const std::vector<char16_t>& units, std::size_t at) {
  auto high = unit_digit(units[at]);
  auto low = unit_digit(units[at + 1]);
  if (!high || !low) return std::nullopt;
  return *high * 10 + *low;
}

constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

// Julian Day Number of a date under Gregorian or Julian rules (month 1..12).
std::int64_t julian_day_number(std::int64_t year, std::int64_t month, std::int64_t day, bool gregorian) {
  std::int64_t a = floor_div(14 - month, 12);
  std::int64_t y = year + 4800 - a;
  std::int64_t m = month + 12 * a - 3;
  std::int64_t base = day + floor_div(153 * m + 2, 5) + 365 * y + floor_div(y, 4);
  return gregorian ? base - floor_div(y, 100) + floor_div(y, 400) - 32045 : base - 32083;
}

constexpr std::int64_t unix_epoch_jdn = 2440588;
// 15 October 1582, the first day of the Gregorian calendar.
constexpr std::int64_t gregorian_cutover_jdn = 2299161;

// Days from 1970-01-01 in the proleptic Gregorian calendar (month 1..12).
std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
  return julian_day_number(year, month, day, true) - unix_epoch_jdn;
}

std::optional<std::int64_t> checked_sum(std::initializer_list<std::int64_t> terms) {
  std::int64_t total = 0;
  for (std::int64_t term : terms) {
    if (__builtin_add_overflow(total, term, &total)) return std::nullopt;
  }
  return total;
}

std::optional<std::int64_t> checked_product(std::int64_t a, std::int64_t b) {
  std::int64_t out;
  if (__builtin_mul_overflow(a, b, &out)) return std::nullopt;
  return out;
}

// The local zone's offset (seconds east of UTC) in force at the instant `t`.
std::optional<std::int64_t> offset_at(std::int64_t t) {
  time_t instant = static_cast<time_t>(t);
  struct tm broken {};
  if (localtime_r(&instant, &broken) == nullptr) return std::nullopt;
  return broken.tm_gmtoff;
}

// The offsets under which the local wall-clock time `local` (seconds, as if
// UTC) exists: none in a gap, two in an overlap.
std::vector<std::int64_t> offsets_for_local_time(std::int64_t local) {
  std::vector<std::int64_t> candidates;
  for (std::int64_t probe : {local, local - 86400, local + 86400}) {
    if (auto o = offset_at(probe)) {
      candidates.push_back(*o);
      if (auto again = offset_at(local - *o)) candidates.push_back(*again);
    }
  }
  std::vector<std::int64_t> valid;
  for (std::int64_t o : candidates) {
    if (std::ranges::find(valid, o) != valid.end()) continue;
    if (offset_at(local - o) == o) valid.push_back(o);
  }
  return valid;
}

// The offset that turns a local time into an instant: the later instant of
// an overlap; in a gap, the offset of the first existing minute after it.
std::optional<std::int64_t> local_offset_for(std::int64_t local) {
  for (std::int64_t minutes = 0; minutes <= 180; ++minutes) {
    auto offsets = offsets_for_local_time(local + minutes * 60);
    if (!offsets.empty()) return *std::ranges::min_element(offsets);
  }
  return std::nullopt;
}

// Reads ASCII digits at `position`, saturating far above any clamp bound.
std::optional<std::int64_t> ascii_number(std::string_view text, std::size_t& position) {
  std::size_t start = position;
  std::int64_t value = 0;
  while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
    value = std::min<std::int64_t>(value * 10 + (text[position] - '0'), 1'000'000'000);
    ++position;
  }
  if (position == start) return std::nullopt;
  return value;
}

std::int32_t clamped(std::int64_t value, std::int32_t low, std::int32_t high) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, low, high));
}

// ------------------------------------------------------------ info rows

bool single_byte_equal(const std::string& info, std::span<const std::string> xmp) {
  return xmp.size() == 1 && xmp.front() == info;
}

bool single_date_equivalent(const std::string& info, std::span<const std::string> xmp) {
  return xmp.size() == 1 && dates_equivalent(info, xmp.front());
}

constexpr std::string_view xmp_basic_namespace = "http://ns.adobe.com/xap/1.0/";

}  // namespace

// ------------------------------------------------------------ identification

bool identification_property_has_wrong_prefix(xml::Node root, std::string_view /*text*/,
                                              std::string_view namespace_uri, std::string_view name,
                                              std::string_view expected_prefix) {
  for (const XmpProperty& property : top_level_properties(root)) {
    if (!property.has_name(namespace_uri, name)) continue;
    // Only the first occurrence counts; one in the default namespace has no
    // prefix to be wrong.
    auto prefix = property.prefix();
    return prefix && *prefix != expected_prefix;
  }
  return false;
}

// PDF/A and PDF/UA fix the prefixes "pdfaid" and "pdfuaid" for their
// identification properties, although XML accepts any prefix bound to the
// namespace.
std::set<std::uint8_t> inspect_identification_prefixes(xml::Node root, std::string_view text) {
  struct Test {
    std::uint8_t number;
    std::string_view name;
  };
  static constexpr Test tests[] = {{4, "part"}, {5, "conformance"}, {6, "amd"}, {7, "corr"}};
  std::set<std::uint8_t> failed;
  for (const Test& test : tests) {
    if (identification_property_has_wrong_prefix(root, text, ns::pdfaid, test.name, "pdfaid")) {
      failed.insert(test.number);
    }
  }
  return failed;
}

std::set<std::uint8_t> inspect_pdfua_identification_prefixes(xml::Node root, std::string_view text) {
  struct Test {
    std::uint8_t number;
    std::string_view name;
  };
  static constexpr Test tests[] = {{3, "part"}, {4, "amd"}, {5, "corr"}};
  std::set<std::uint8_t> failed;
  for (const Test& test : tests) {
    if (identification_property_has_wrong_prefix(root, text, ns::pdfuaid, test.name, "pdfuaid")) {
      failed.insert(test.number);
    }
  }
  return failed;
}

std::optional<ValidationFailure> require_single_declared_value(const std::vector<std::string>* values,
                                                               ValidationProfile profile, DeclaredProperty property,
                                                               std::string_view rule_id,
                                                               std::optional<PdfObjectId> object_id) {
  if (values == nullptr && property == DeclaredProperty::PdfuaPart) {
    return metadata_failure(rule_id, "XMP has no pdfuaid:part declaration", object_id);
  }
  static const std::vector<std::string> none;
  const std::vector<std::string>& list = values ? *values : none;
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
    for (std::uint8_t test : xmp->identification_prefix_failed_tests) {
      std::string_view property;
      std::string_view rule_id;
      switch (test) {
        case 4: property = "part", rule_id = "PDFA1B-ID-PART-PREFIX-001"; break;
        case 5: property = "conformance", rule_id = "PDFA1B-ID-CONFORMANCE-PREFIX-001"; break;
        case 6: property = "amd", rule_id = "PDFA1B-ID-AMD-PREFIX-001"; break;
        // pdfaid:corr is not a PDF/A-1 identification property.
        case 7:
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
  if (!xmp || !xmp->pdfa_identification_present) {
    failures.push(metadata_failure("PDFA1B-ID-SCHEMA-001", "XMP does not contain the PDF/A Identification schema",
                                   document.xmp_object));
    return;
  }
  if (auto f = require_single_declared_value(&xmp->pdfa_parts, profile, DeclaredProperty::PdfaPart,
                                             "PDFA1B-ID-PART-001", document.xmp_object)) {
    failures.push(std::move(*f));
  }
  std::string_view conformance_rule =
      profile.requires_tagged_structure() ? "PDFA1A-ID-CONFORMANCE-001" : "PDFA1B-ID-CONFORMANCE-001";
  if (auto f = require_single_declared_value(&xmp->pdfa_conformances, profile, DeclaredProperty::PdfaConformance,
                                             conformance_rule, document.xmp_object)) {
    failures.push(std::move(*f));
  }
}

void validate_pdfua_identification(const PdfDocument& document, ValidationFailures& failures) {
  const std::optional<XmpMetadata>& xmp = document.xmp;
  if (!xmp || !xmp->pdfua_identification_present) {
    failures.push(metadata_failure("PDFUA1-ID-SCHEMA-001", "XMP does not contain the PDF/UA Identification schema",
                                   document.xmp_object));
  }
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
  auto values = [&](const std::vector<std::string> XmpMetadata::*field) -> const std::vector<std::string>& {
    return xmp ? (*xmp).*field : none;
  };

  compare_field(info, "Title", values(&XmpMetadata::title_x_default), "dc:title['x-default']",
                "PDFA1B-INFO-TITLE-001", object, single_byte_equal, failures);

  if (auto author = info.find("Author"); author != info.end()) {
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
  date_row("CreationDate", xmp->create_dates, "xmp:CreateDate", "CreateDate", "PDFA1B-INFO-CREATIONDATE-001");
  date_row("ModDate", xmp->modify_dates, "xmp:ModifyDate", "ModifyDate", "PDFA1B-INFO-MODDATE-001");
}

// ------------------------------------------------------------ dates

std::optional<ParsedDate> ParsedDate::from_pdf(std::string_view text) {
  std::vector<char16_t> units = utf16_units(text);
  std::size_t n = units.size();
  if (n < 2 || units[0] != u'D' || units[1] != u':') return std::nullopt;
  if (n >= 2 && units[n - 1] == u'\'') {
    if (n >= 3 && units[n - 2] == u'\'') return std::nullopt;
    --n;
  }
  if (n < 6 || n > 22) return std::nullopt;

  int year = 0;
  for (std::size_t i = 2; i < 6; ++i) {
    auto digit = unit_digit(units[i]);
    if (!digit) return std::nullopt;
    year = year * 10 + *digit;
  }
  // Month, day, hour, minute and second: each two digits, each optional.
  std::array<int, 5> fields = {1, 1, 0, 0, 0};
  for (std::size_t f = 0; f < fields.size(); ++f) {
    std::size_t at = 6 + 2 * f;
    if (n <= at) break;
    if (n == at + 1) return std::nullopt;
    auto value = two_digits(units, at);
    if (!value) return std::nullopt;
    fields[f] = *value;
  }

  std::int32_t offset = 0;
  if (n > 16) {
    char16_t designator = units[16];
    if (designator != u'Z' && designator != u'+' && designator != u'-') return std::nullopt;
    int hours = 0;
    int minutes = 0;
    if (n > 17) {
      if (n == 18) return std::nullopt;
      auto h = two_digits(units, 17);
      if (!h) return std::nullopt;
      hours = *h;
      if (n > 19) {
        if (units[19] != u'\'' || n < 22) return std::nullopt;
        auto m = two_digits(units, 20);
        if (!m) return std::nullopt;
        minutes = *m;
      }
    }
    if (designator == u'Z') {
      if (hours != 0 || minutes != 0) return std::nullopt;
    } else if (hours <= 23 && minutes <= 59) {
      offset = (designator == u'-' ? -1 : 1) * (hours * 60 + minutes);
    }
  }

  ParsedDate date;
  date.year = year;
  date.month_index = fields[0] - 1;
  date.day = fields[1];
  date.hour = fields[2];
  date.minute = fields[3];
  date.second = fields[4];
  date.millisecond = 0;
  date.zone = DateZone::fixed(offset);
  date.calendar = CalendarKind::JavaGregorian;
  return date;
}

std::optional<ParsedDate> ParsedDate::from_xmp(std::string_view text) {
  ParsedDate date;
  date.zone = DateZone::local();
  date.calendar = CalendarKind::ProlepticGregorian;
  date.month_index = -1;
  if (text.empty()) return date;

  std::size_t position = 0;
  auto at_end = [&] { return position >= text.size(); };
  auto accept = [&](char c) {
    if (at_end() || text[position] != c) return false;
    ++position;
    return true;
  };
  // A sign before the year is accepted and ignored.
  accept('-');
  auto year = ascii_number(text, position);
  if (!year) return std::nullopt;
  date.year = clamped(*year, 0, 9999);
  if (at_end()) return date;

  if (!accept('-')) return std::nullopt;
  auto month = ascii_number(text, position);
  if (!month) return std::nullopt;
  date.month_index = clamped(*month, 1, 12) - 1;
  if (at_end()) return date;

  if (!accept('-')) return std::nullopt;
  auto day = ascii_number(text, position);
  if (!day) return std::nullopt;
  date.day = clamped(*day, 1, 31);
  if (at_end()) return date;

  if (!accept('T')) return std::nullopt;
  auto hour = ascii_number(text, position);
  if (!hour) return std::nullopt;
  date.hour = clamped(*hour, 0, 23);
  if (accept(':')) {
    auto minute = ascii_number(text, position);
    if (!minute) return std::nullopt;
    date.minute = clamped(*minute, 0, 59);
    if (accept(':')) {
      auto second = ascii_number(text, position);
      if (!second) return std::nullopt;
      date.second = clamped(*second, 0, 59);
      if (accept('.')) {
        std::size_t start = position;
        int millis = 0;
        while (!at_end() && text[position] >= '0' && text[position] <= '9') {
          if (position - start < 3) millis = millis * 10 + (text[position] - '0');
          ++position;
        }
        if (position == start) return std::nullopt;
        for (std::size_t digits = position - start; digits < 3; ++digits) millis *= 10;
        date.millisecond = millis;
      }
    }
  }

  if (accept('Z')) {
    date.zone = DateZone::fixed(0);
  } else if (!at_end() && (text[position] == '+' || text[position] == '-')) {
    int sign = text[position] == '-' ? -1 : 1;
    ++position;
    auto zone_hours = ascii_number(text, position);
    if (!zone_hours) return std::nullopt;
    std::int32_t minutes = clamped(*zone_hours, 0, 23) * 60;
    if (accept(':')) {
      auto zone_minutes = ascii_number(text, position);
      if (!zone_minutes) return std::nullopt;
      minutes += clamped(*zone_minutes, 0, 59);
    }
    date.zone = DateZone::fixed(sign * minutes);
  }
  if (!at_end()) return std::nullopt;
  return date;
}

std::optional<std::int64_t> ParsedDate::instant_millis() const {
  const std::int64_t normalized_year = std::int64_t{year} + floor_div(month_index, 12);
  const std::int64_t month = floor_mod(month_index, 12) + 1;

  if (calendar == CalendarKind::JavaGregorian) {
    if (zone.is_local()) return std::nullopt;
    std::int64_t jdn = julian_day_number(normalized_year, month, 1, true);
    if (jdn < gregorian_cutover_jdn) jdn = julian_day_number(normalized_year, month, 1, false);
    std::int64_t days = jdn - unix_epoch_jdn + (std::int64_t{day} - 1);
    auto day_millis = checked_product(days, 86'400'000);
    if (!day_millis) return std::nullopt;
    return checked_sum({*day_millis, std::int64_t{hour} * 3'600'000, std::int64_t{minute} * 60'000,
                        std::int64_t{second} * 1'000, millisecond, -std::int64_t{*zone.fixed_minutes} * 60'000});
  }

  if (normalized_year < -262143 || normalized_year > 262143) return std::nullopt;
  std::int64_t days = days_from_civil(normalized_year, month, 1) + (std::int64_t{day} - 1);
  std::int64_t local_seconds =
      days * 86'400 + std::int64_t{hour} * 3'600 + std::int64_t{minute} * 60 + std::int64_t{second};
  std::int64_t offset_seconds = 0;
  if (zone.is_local()) {
    auto offset = local_offset_for(local_seconds);
    if (!offset) return std::nullopt;
    offset_seconds = *offset;
  } else {
    offset_seconds = std::int64_t{*zone.fixed_minutes} * 60;
  }
  return (local_seconds - offset_seconds) * 1'000 + millisecond;
}

bool dates_equivalent(std::string_view info_text, std::string_view xmp_text) {
  auto info = ParsedDate::from_pdf(info_text);
  auto xmp = ParsedDate::from_xmp(xmp_text);
  if (!info || !xmp) return false;
  auto a = info->instant_millis();
  auto b = xmp->instant_millis();
  return a && b && *a == *b;
}

}  // namespace vellox::metadata
