/*
 * Checks the prefixes of the PDF/A and PDF/UA identification properties, and turns PDF and XMP
 * date strings into instants so that document-information dates can be compared with their XMP
 * counterparts. Each prefix test walks the top-level properties, stops at the first one with the
 * wanted name, and adds its test number to a set. from_pdf reads the text as UTF-16 units and
 * fixes the zone and the mixed Julian/Gregorian calendar, while from_xmp reads ASCII fields,
 * clamps each one, and defaults to the local zone. instant_millis then works through Julian Day
 * Numbers, asking the C library for local offsets when no zone was given, and dates_equivalent
 * compares the two results.
 */
#include "vellox_validation/metadata/identification.hpp"

#include <time.h>

#include <algorithm>
#include <array>
#include <limits>

#include "vellox_validation/core/format.hpp"
#include "vellox_validation/core/text.hpp"
#include "vellox_validation/metadata/namespaces.hpp"
#include "vellox_validation/metadata/values.hpp"
#include "vellox_validation/metadata/xmp_properties.hpp"

namespace vellox::metadata {
namespace {

// ------------------------------------------------------------ message forms

// ------------------------------------------------------------ dates

// The text as UTF-16 code units; PDF dates are read unit by unit.
std::vector<char16_t> utf16_units(std::string_view text) {
  // Code points above the BMP are split into surrogate pairs. For example, U+1F600 gives 0xF600
  // after the subtraction, so the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 +
  // 0x200 = 0xDE00.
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
  // A surrogate unit is never a digit, so a supplementary character anywhere in the digit
  // positions makes the date fail.
  if (unit >= 0xD800 && unit <= 0xDFFF) return std::nullopt;
  return unicode_decimal_digit(unit);
}

// Two digits at `at`, or nothing.
std::optional<int> two_digits(const std::vector<char16_t>& units, std::size_t at) {
  // The caller must make sure that at + 1 is inside units. from_pdf checks n before every call.
  auto high = unit_digit(units[at]);
  auto low = unit_digit(units[at + 1]);
  if (!high || !low) return std::nullopt;
  return *high * 10 + *low;
}

// Division that rounds toward negative infinity: floor_div(-1, 12) is -1 where -1 / 12 is 0, and
// floor_mod(-1, 12) is 11. This lets month_index -1 carry back to month 12 of the previous year.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

// Julian Day Number of a date under Gregorian or Julian rules (month 1..12).
std::int64_t julian_day_number(std::int64_t year, std::int64_t month, std::int64_t day, bool gregorian) {
  // Counts months from March so that the leap day falls at the end of the counted year. Tracing
  // 1970-01-01 in Gregorian: a = 1, y = 6769, m = 10, base = 1 + 306 + 2470685 + 1692 = 2472684,
  // and then 2472684 - 67 + 16 - 32045 = 2440588.
  std::int64_t a = floor_div(14 - month, 12);
  std::int64_t y = year + 4800 - a;
  std::int64_t m = month + 12 * a - 3;
  std::int64_t base = day + floor_div(153 * m + 2, 5) + 365 * y + floor_div(y, 4);
  return gregorian ? base - floor_div(y, 100) + floor_div(y, 400) - 32045 : base - 32083;
}

// The Julian Day Number of 1970-01-01 under Gregorian rules, as traced in julian_day_number.
constexpr std::int64_t unix_epoch_jdn = 2440588;
// 15 October 1582, the first day of the Gregorian calendar.
constexpr std::int64_t gregorian_cutover_jdn = 2299161;

// Days from 1970-01-01 in the proleptic Gregorian calendar (month 1..12).
std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
  return julian_day_number(year, month, day, true) - unix_epoch_jdn;
}

// Returns nothing as soon as any running total overflows int64 (a GCC/Clang builtin).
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
  // Relies on localtime_r and the tm_gmtoff field, so the result follows the process's time-zone
  // setting.
  time_t instant = static_cast<time_t>(t);
  struct tm broken {};
  if (localtime_r(&instant, &broken) == nullptr) return std::nullopt;
  return broken.tm_gmtoff;
}

// The offsets under which the local wall-clock time `local` (seconds, as if
// UTC) exists: none in a gap, two in an overlap.
std::vector<std::int64_t> offsets_for_local_time(std::int64_t local) {
  // Candidate offsets come from the zone at local time and one day either side of it, plus the
  // offset at the instant each candidate implies. A candidate is kept only if the zone really has
  // that offset at local - o, meaning the wall-clock time maps back to itself.
  std::vector<std::int64_t> candidates;
  for (std::int64_t probe : {local, local - 86400, local + 86400}) {
    if (auto o = offset_at(probe)) {
      candidates.push_back(*o);
      if (auto again = offset_at(local - *o)) candidates.push_back(*again);
    }
  }
  std::vector<std::int64_t> valid;
  for (std::int64_t o : candidates) {
    // Removes duplicates, so an ordinary local time yields exactly one offset.
    if (std::ranges::find(valid, o) != valid.end()) continue;
    if (offset_at(local - o) == o) valid.push_back(o);
  }
  return valid;
}

// The offset that turns a local time into an instant: the later instant of
// an overlap; in a gap, the offset of the first existing minute after it.
std::optional<std::int64_t> local_offset_for(std::int64_t local) {
  // Steps forward one minute at a time, up to 180 minutes, until some wall-clock time exists. The
  // smallest offset gives the largest instant, local - offset. In a gap, the offset found is
  // applied to the original local time. If no minute within three hours exists, the result is
  // nothing.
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
    // Saturating at 1,000,000,000 keeps value * 10 from overflowing. Every caller clamps the
    // result to a far smaller range.
    value = std::min<std::int64_t>(value * 10 + (text[position] - '0'), 1'000'000'000);
    ++position;
  }
  if (position == start) return std::nullopt;
  return value;
}

std::int32_t clamped(std::int64_t value, std::int32_t low, std::int32_t high) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, low, high));
}

}  // namespace

// ------------------------------------------------------------ identification

bool identification_property_has_wrong_prefix(xml::Node root, std::string_view /*text*/,
                                              std::string_view namespace_uri, std::string_view name,
                                              std::string_view expected_prefix) {
  // Returns at the first property with this name, whatever its prefix. Later duplicates are never
  // looked at.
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
  // Each entry pairs the test number that goes into the result with the local name of the pdfaid
  // property it checks.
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
  // Same as the PDF/A table, but for pdfuaid. There is no conformance test here.
  static constexpr Test tests[] = {{3, "part"}, {4, "amd"}, {5, "corr"}};
  std::set<std::uint8_t> failed;
  for (const Test& test : tests) {
    if (identification_property_has_wrong_prefix(root, text, ns::pdfuaid, test.name, "pdfuaid")) {
      failed.insert(test.number);
    }
  }
  return failed;
}

// ------------------------------------------------------------ dates

std::optional<ParsedDate> ParsedDate::from_pdf(std::string_view text) {
  std::vector<char16_t> units = utf16_units(text);
  std::size_t n = units.size();
  // The text must start with "D:". After that, units are read at fixed positions.
  if (n < 2 || units[0] != u'D' || units[1] != u':') return std::nullopt;
  // A single trailing apostrophe, as in the "mm'" form, is dropped. Two apostrophes in a row
  // reject the date.
  if (n >= 2 && units[n - 1] == u'\'') {
    if (n >= 3 && units[n - 2] == u'\'') return std::nullopt;
    --n;
  }
  // After that drop, the length runs from 6 ("D:YYYY") to 22 (2 + 4 + 10 + 1 + 2 + 1 + 2, the full
  // form with zone minutes).
  if (n < 6 || n > 22) return std::nullopt;

  int year = 0;
  for (std::size_t i = 2; i < 6; ++i) {
    auto digit = unit_digit(units[i]);
    if (!digit) return std::nullopt;
    year = year * 10 + *digit;
  }
  // Month, day, hour, minute and second: each two digits, each optional.
  std::array<int, 5> fields = {1, 1, 0, 0, 0};
  // Field f occupies units 6 + 2f and 7 + 2f. Reading stops at the first absent field, and a field
  // with only one digit rejects the date. Values are not range-checked, so month 13 carries into
  // the next year in instant_millis.
  for (std::size_t f = 0; f < fields.size(); ++f) {
    std::size_t at = 6 + 2 * f;
    if (n <= at) break;
    if (n == at + 1) return std::nullopt;
    auto value = two_digits(units, at);
    if (!value) return std::nullopt;
    fields[f] = *value;
  }

  std::int32_t offset = 0;
  // The zone designator always sits at unit 16, directly after the seconds.
  if (n > 16) {
    char16_t designator = units[16];
    if (designator != u'Z' && designator != u'+' && designator != u'-') return std::nullopt;
    int hours = 0;
    int minutes = 0;
    if (n > 17) {
      // A single hour digit in the zone is rejected, as is an apostrophe not followed by two
      // minute digits.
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
  // A PDF date always gets a fixed zone, with 0 when no designator is written. The local-zone case
  // in instant_millis therefore does not arise from this parser.
  date.zone = DateZone::fixed(offset);
  date.calendar = CalendarKind::JavaGregorian;
  return date;
}

std::optional<ParsedDate> ParsedDate::from_xmp(std::string_view text) {
  ParsedDate date;
  // Fields that are not written keep these defaults and day 0. Empty text gives a date with only
  // the defaults.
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
  // Out-of-range values are clamped, not rejected: year "12345" becomes 9999, and month "13"
  // becomes index 11.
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

  // Any time part needs the 'T'. Minutes, seconds and the fraction are each optional, in that
  // order.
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
          // Only the first three fraction digits count, and fewer are scaled up: ".5" gives 500
          // and ".1234" gives 123.
          if (position - start < 3) millis = millis * 10 + (text[position] - '0');
          ++position;
        }
        if (position == start) return std::nullopt;
        for (std::size_t digits = position - start; digits < 3; ++digits) millis *= 10;
        date.millisecond = millis;
      }
    }
  }

  // With neither 'Z' nor a sign, the zone stays local. "+5" gives 300 minutes and "-02:30" gives
  // -150.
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
  // month_index carries into the year with floor rules: 12 becomes month 1 of the next year, and
  // -1 becomes month 12 of the previous year.
  const std::int64_t normalized_year = std::int64_t{year} + floor_div(month_index, 12);
  const std::int64_t month = floor_mod(month_index, 12) + 1;

  if (calendar == CalendarKind::JavaGregorian) {
    if (zone.is_local()) return std::nullopt;
    // The first day of the month is computed under Gregorian rules. If that day comes before the
    // cutover, it is recomputed under Julian rules. day is then added as an offset, so day 0 or
    // day 32 carries into the next or previous month.
    std::int64_t jdn = julian_day_number(normalized_year, month, 1, true);
    if (jdn < gregorian_cutover_jdn) jdn = julian_day_number(normalized_year, month, 1, false);
    std::int64_t days = jdn - unix_epoch_jdn + (std::int64_t{day} - 1);
    auto day_millis = checked_product(days, 86'400'000);
    if (!day_millis) return std::nullopt;
    // The offset is east of UTC, so it is subtracted. A fixed offset of 330 minutes removes
    // 19,800,000 ms.
    return checked_sum({*day_millis, std::int64_t{hour} * 3'600'000, std::int64_t{minute} * 60'000,
                        std::int64_t{second} * 1'000, millisecond, -std::int64_t{*zone.fixed_minutes} * 60'000});
  }

  // Bounding the year keeps the unchecked second and millisecond products below well inside int64.
  if (normalized_year < -262143 || normalized_year > 262143) return std::nullopt;
  std::int64_t days = days_from_civil(normalized_year, month, 1) + (std::int64_t{day} - 1);
  std::int64_t local_seconds =
      days * 86'400 + std::int64_t{hour} * 3'600 + std::int64_t{minute} * 60 + std::int64_t{second};
  std::int64_t offset_seconds = 0;
  if (zone.is_local()) {
    // A date without a zone is resolved in the process's local zone, so the result can change with
    // the machine's time-zone setting.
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
  // Both texts must parse and both must give an instant. Otherwise the dates are not equivalent,
  // even when the strings are identical.
  if (!info || !xmp) return false;
  auto a = info->instant_millis();
  auto b = xmp->instant_millis();
  return a && b && *a == *b;
}

}  // namespace vellox::metadata
