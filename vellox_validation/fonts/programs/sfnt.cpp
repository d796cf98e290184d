/*
 * Reads sfnt font data by offset. SfntFont::parse finds the table directory, following a 'ttcf'
 * header to its first font, and records each table's tag and byte range. RawTrueType::parse takes
 * cmap, hmtx, hhea, head, maxp and loca from that directory into optional fields, treating zero
 * counts as absent. cmap_glyph_index reads a subtable's format and hands the lookup to one helper
 * per format, and every helper passes its result through glyph().
 */
#include "vellox_validation/fonts/programs/sfnt.hpp"

#include <algorithm>

namespace vellox::font_programs {

namespace {

// Packs the four characters big-endian, so tag_of("cmap") equals the tag read with read_u32 from a
// directory record; the terminating fifth char is ignored.
constexpr std::uint32_t tag_of(const char (&tag)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[3]));
}

constexpr std::uint32_t version_truetype = 0x00010000;
constexpr std::uint32_t version_otto = tag_of("OTTO");
constexpr std::uint32_t version_true = tag_of("true");
constexpr std::uint32_t version_collection = tag_of("ttcf");

bool is_sfnt_version(std::uint32_t version) {
  return version == version_truetype || version == version_otto || version == version_true;
}

// Glyph 0 and ids above 0xFFFF count as unmapped.
std::optional<std::uint16_t> glyph(std::uint32_t value) {
  value &= 0xFFFFFFFF;
  if (value == 0 || value > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// Format 2 holds 256 u16 subHeaderKeys at offset 6, each a subheader index times 8, followed at
// 6+512 by 8-byte subheaders.
std::optional<std::uint16_t> format_2(Bytes table, std::uint32_t code) {
  if (code > 0xFFFF) return std::nullopt;
  // A code above 0xFF is a two-byte code keyed by its high byte, so 0x8140 reads its key at
  // 6+2*0x81; a code up to 0xFF is keyed by itself.
  const std::uint32_t high = code > 0xFF ? code >> 8 : code;
  auto key = read_u16(table, 6 + 2 * high);
  if (!key) return std::nullopt;
  const std::uint32_t header = *key / 8;
  if (code > 0xFF && header == 0) return std::nullopt;  // a single-byte code cannot lead a pair
  if (code <= 0xFF && header != 0) return std::nullopt;  // the byte leads a two-byte code
  const std::uint32_t low = code & 0xFF;
  // Subheader fields in order: firstCode, entryCount, idDelta, idRangeOffset.
  const std::size_t at = 6 + 512 + 8 * static_cast<std::size_t>(header);
  auto first = read_u16(table, at);
  auto count = read_u16(table, at + 2);
  auto delta = read_u16(table, at + 4);
  auto range_offset = read_u16(table, at + 6);
  if (!first || !count || !delta || !range_offset) return std::nullopt;
  if (low < *first || low >= std::uint32_t{*first} + *count) return std::nullopt;
  // idRangeOffset counts from the position of that field itself (at+6), so the entry for low lies
  // at at+6+offset+2*(low-first).
  auto value = read_u16(table, at + 6 + *range_offset + 2 * (low - *first));
  if (!value || *value == 0) return std::nullopt;
  return glyph((*value + *delta) & 0xFFFF);
}

// Format 4: segCountX2 at 6, endCode array at 14, a 2-byte pad, then startCode, idDelta and
// idRangeOffset arrays of segments*2 bytes each.
std::optional<std::uint16_t> format_4(Bytes table, std::uint32_t code) {
  if (code > 0xFFFF) return std::nullopt;
  auto seg_count_x2 = read_u16(table, 6);
  if (!seg_count_x2) return std::nullopt;
  const std::size_t segments = *seg_count_x2 / 2;
  const std::size_t ends = 14;
  const std::size_t starts = ends + 2 * segments + 2;
  const std::size_t deltas = starts + 2 * segments;
  const std::size_t offsets = deltas + 2 * segments;
  // This one check covers all four arrays, so the unchecked reads below stay within the table.
  if (offsets + 2 * segments > table.size()) return std::nullopt;
  // The first segment whose end is at or after the code (ends ascend).
  std::size_t low = 0;
  std::size_t high = segments;
  // Ends before low are below the code; ends at or after high are not.
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    if (*read_u16(table, ends + 2 * middle) < code) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == segments) return std::nullopt;
  const std::uint16_t start = *read_u16(table, starts + 2 * low);
  // The code falls in the gap before this segment.
  if (code < start) return std::nullopt;
  const std::uint16_t delta = *read_u16(table, deltas + 2 * low);
  const std::uint16_t range_offset = *read_u16(table, offsets + 2 * low);
  // Example: code 0x41, start 0x20, delta 0xFFE3 gives (0x41+0xFFE3)&0xFFFF = 0x24, glyph 36.
  if (range_offset == 0) return glyph((code + delta) & 0xFFFF);
  // As in format 2, the offset is relative to this segment's own idRangeOffset field.
  auto value = read_u16(table, offsets + 2 * low + range_offset + 2 * (code - start));
  if (!value || *value == 0) return std::nullopt;
  return glyph((*value + delta) & 0xFFFF);
}

std::optional<std::uint16_t> format_6(Bytes table, std::uint32_t code) {
  auto first = read_u16(table, 6);
  auto count = read_u16(table, 8);
  // The subtraction runs only once code >= first, so it cannot wrap.
  if (!first || !count || code < *first || code - *first >= *count) return std::nullopt;
  auto value = read_u16(table, 10 + 2 * (code - *first));
  return value ? glyph(*value) : std::nullopt;
}

// Format 10: 32-bit startCharCode at 12, numChars at 16, 16-bit glyph ids from 20.
std::optional<std::uint16_t> format_10(Bytes table, std::uint32_t code) {
  auto first = read_u32(table, 12);
  auto count = read_u32(table, 16);
  if (!first || !count || code < *first || code - *first >= *count) return std::nullopt;
  auto value = read_u16(table, 20 + 2 * static_cast<std::size_t>(code - *first));
  return value ? glyph(*value) : std::nullopt;
}

// Groups of 12 bytes start at 16: startCharCode, endCharCode, startGlyphID. With constant (format
// 13) the whole group maps to one glyph.
std::optional<std::uint16_t> format_12_13(Bytes table, std::uint32_t code, bool constant) {
  auto groups = read_u32(table, 12);
  if (!groups) return std::nullopt;
  // Clamps numGroups to the groups that fit after the 16-byte header, so the unchecked reads below
  // stay inside; a 40-byte table claiming 5 groups gets (40-16)/12 = 2.
  const std::size_t count = std::min<std::size_t>(*groups, (table.size() - std::min<std::size_t>(table.size(), 16)) / 12);
  // Groups are sorted by start code; a binary search finds the candidate.
  std::size_t low = 0;
  std::size_t high = count;
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    // Searches by end code for the first group ending at or after the code.
    if (*read_u32(table, 16 + 12 * middle + 4) < code) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == count) return std::nullopt;
  const std::uint32_t start = *read_u32(table, 16 + 12 * low);
  const std::uint32_t start_glyph = *read_u32(table, 16 + 12 * low + 8);
  if (code < start) return std::nullopt;
  // Example: group 0x41..0x5A at glyph 10 maps 0x43 to 12 in format 12 and to 10 in format 13.
  return glyph(constant ? start_glyph : start_glyph + (code - start));
}

}  // namespace

std::optional<SfntFont> SfntFont::parse(Bytes data) {
  auto version = read_u32(data, 0);
  if (!version) return std::nullopt;
  std::size_t directory = 0;
  // A collection stores the offset of its first font's directory at 12; only that font is read.
  if (*version == version_collection) {
    auto first = read_u32(data, 12);
    if (!first) return std::nullopt;
    directory = *first;
    version = read_u32(data, directory);
    if (!version) return std::nullopt;
  }
  if (!is_sfnt_version(*version)) return std::nullopt;
  auto count = read_u16(data, directory + 4);
  // numTables sits at +4 and the 16-byte records start at +12; requiring all of them to fit (10
  // tables need 160 bytes) keeps the unchecked reads in the loop inside the data.
  if (!count || !slice(data, directory + 12, 16ull * *count)) return std::nullopt;
  SfntFont font;
  font.version_ = *version;
  for (std::size_t i = 0; i < *count; ++i) {
    const std::size_t record = directory + 12 + 16 * i;
    // Record fields: tag at 0, offset at 8, length at 12; offsets are from the start of data, in a
    // collection too.
    auto table = slice(data, *read_u32(data, record + 8), *read_u32(data, record + 12));
    // Tables running past the data are dropped while parsing still succeeds.
    if (table) font.tables_.push_back({*read_u32(data, record), *table});
  }
  return font;
}

// When a tag repeats, the first in directory order wins.
std::optional<Bytes> SfntFont::table(const char (&tag)[5]) const {
  const std::uint32_t wanted = tag_of(tag);
  for (const SfntTable& table : tables_) {
    if (table.tag == wanted) return table.data;
  }
  return std::nullopt;
}

// Collections count as sfnt here, though RawTrueType::parse refuses them.
bool is_sfnt_font(Bytes data) { return SfntFont::parse(data).has_value(); }

std::optional<std::uint16_t> cmap_glyph_index(Bytes subtable, std::uint32_t code) {
  auto format = read_u16(subtable, 0);
  if (!format) return std::nullopt;
  switch (*format) {
    // Format 0 holds 256 one-byte glyph ids from offset 6.
    case 0: {
      if (code > 0xFF) return std::nullopt;
      auto value = read_be(subtable, 6 + code, 1);
      return value ? glyph(*value) : std::nullopt;
    }
    case 2:
      return format_2(subtable, code);
    case 4:
      return format_4(subtable, code);
    case 6:
      return format_6(subtable, code);
    case 10:
      return format_10(subtable, code);
    case 12:
      return format_12_13(subtable, code, false);
    case 13:
      return format_12_13(subtable, code, true);
    default:
      return std::nullopt;
  }
}

std::optional<RawTrueType> RawTrueType::parse(Bytes data) {
  if (data.size() < 12) return std::nullopt;
  auto version = read_u32(data, 0);
  // The version is read at offset 0 itself, so a 'ttcf' collection is refused here.
  if (!version || !is_sfnt_version(*version)) return std::nullopt;
  auto font = SfntFont::parse(data);
  if (!font) return std::nullopt;
  RawTrueType view;
  if (auto cmap = font->table("cmap"); cmap && cmap->size() >= 4) {
    const std::uint16_t count = *read_u16(*cmap, 2);
    // cmap is kept only if every 8-byte encoding record fits (3 records need 28 bytes);
    // cmap_subtables relies on this for its unchecked reads.
    if (count == 0 || cmap->size() >= 4 + 8ull * count) view.cmap_ = cmap;
  }
  view.hmtx_ = font->table("hmtx");
  if (auto hhea = font->table("hhea"); hhea && hhea->size() >= 36) {
    const std::uint16_t metrics = *read_u16(*hhea, 34);
    // numberOfHMetrics of 0 stays absent; glyph_hor_advance relies on that when it subtracts 1.
    if (metrics != 0) view.number_of_h_metrics_ = metrics;
  }
  auto head = font->table("head");
  if (head && head->size() >= 20) {
    const std::uint16_t units = *read_u16(*head, 18);
    if (units != 0) view.units_per_em_ = units;
  }
  if (auto maxp = font->table("maxp"); maxp && maxp->size() >= 6) {
    view.glyph_count_ = *read_u16(*maxp, 4);
  } else if (auto loca = font->table("loca"); head && head->size() >= 52 && loca) {
    const std::uint16_t format = *read_u16(*head, 50);
    // Format 0 has 2-byte entries and 1 has 4-byte ones; loca holds one more entry than glyphs, so
    // a 202-byte short loca gives 100 glyphs.
    const std::size_t entry = format == 0 ? 2 : format == 1 ? 4 : 0;
    if (entry != 0 && loca->size() % entry == 0 && loca->size() >= entry) {
      view.glyph_count_ = static_cast<std::uint32_t>(loca->size() / entry - 1);
    }
  }
  // Last resort: hmtx holds numberOfHMetrics 4-byte pairs, then one 2-byte side bearing per
  // remaining glyph; 412 bytes with 100 metrics gives 106 glyphs.
  if (!view.glyph_count_ && view.number_of_h_metrics_ && view.hmtx_ && view.hmtx_->size() % 2 == 0 &&
      view.hmtx_->size() >= 4ull * *view.number_of_h_metrics_) {
    view.glyph_count_ = static_cast<std::uint32_t>(
        *view.number_of_h_metrics_ + (view.hmtx_->size() - 4ull * *view.number_of_h_metrics_) / 2);
  }
  return view;
}

std::vector<CmapSubtable> RawTrueType::cmap_subtables() const {
  std::vector<CmapSubtable> subtables;
  if (!cmap_) return subtables;
  const std::uint16_t count = *read_u16(*cmap_, 2);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = 4 + 8 * i;
    CmapSubtable subtable{*read_u16(*cmap_, record), *read_u16(*cmap_, record + 2), std::nullopt};
    const std::uint32_t offset = *read_u32(*cmap_, record + 4);
    // The view runs to the end of cmap; the subtable's own length is not applied.
    if (offset < cmap_->size()) subtable.data = cmap_->subspan(offset);
    subtables.push_back(subtable);
  }
  return subtables;
}

std::optional<CmapTableSummary> RawTrueType::cmap_summary() const {
  if (!cmap_) return std::nullopt;
  CmapTableSummary summary;
  for (const CmapSubtable& subtable : cmap_subtables()) {
    // Every record is counted, including those whose offset lies outside.
    ++summary.subtable_count;
    if (subtable.platform_id == 3 && subtable.encoding_id == 0) summary.has_microsoft_symbol = true;
    if (subtable.platform_id == 3 && subtable.encoding_id == 1) summary.has_microsoft_unicode = true;
  }
  return summary;
}

std::optional<Bytes> RawTrueType::subtable(std::uint16_t platform_id, std::uint16_t encoding_id) const {
  for (const CmapSubtable& subtable : cmap_subtables()) {
    // Records without data are skipped, so a later record with the same ids can answer.
    if (subtable.platform_id == platform_id && subtable.encoding_id == encoding_id && subtable.data) {
      return subtable.data;
    }
  }
  return std::nullopt;
}

std::optional<std::uint16_t> RawTrueType::glyph_hor_advance(std::uint32_t gid) const {
  if (!glyph_count_ || gid >= *glyph_count_ || !number_of_h_metrics_ || !hmtx_) return std::nullopt;
  // Gids at or past numberOfHMetrics share the last advance: with 100 metrics, gid 150 reads entry
  // 99 at byte 396. The result is absent if hmtx is shorter.
  const std::uint32_t entry = std::min(gid, *number_of_h_metrics_ - 1);
  return read_u16(*hmtx_, 4ull * entry);
}

std::optional<std::uint16_t> RawTrueType::unicode_glyph_index(std::uint32_t code) const {
  for (const CmapSubtable& subtable : cmap_subtables()) {
    const bool unicode = subtable.platform_id == 0 || (subtable.platform_id == 3 && subtable.encoding_id != 0);
    if (!unicode || !subtable.data) continue;
    // The first Unicode subtable that maps the code wins; a subtable that maps nothing lets the
    // search go on.
    if (auto found = cmap_glyph_index(*subtable.data, code)) return found;
  }
  return std::nullopt;
}

}  // namespace vellox::font_programs
