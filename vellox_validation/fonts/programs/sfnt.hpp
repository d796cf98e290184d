#pragma once
// sfnt fonts (the TrueType and OpenType table directory): the tables the
// font rules read, `cmap` subtables and their lookups, glyph counts and
// advance widths. Bytes in, facts out.

#include <cstdint>
#include <optional>
#include <vector>

#include "vellox_validation/fonts/programs/bytes.hpp"

namespace vellox::font_programs {

struct SfntTable {
  std::uint32_t tag = 0;
  Bytes data;
};

// The table directory of an sfnt font (version 0x00010000, 'OTTO', 'true',
// or the first font of a 'ttcf' collection). Tables whose data run past the
// end are left out.
class SfntFont {
 public:
  static std::optional<SfntFont> parse(Bytes data);
  std::optional<Bytes> table(const char (&tag)[5]) const;
  std::uint32_t version() const { return version_; }

 private:
  std::uint32_t version_ = 0;
  std::vector<SfntTable> tables_;
};

// An encoding record of the `cmap` table and its subtable.
struct CmapSubtable {
  std::uint16_t platform_id = 0;
  std::uint16_t encoding_id = 0;
  std::optional<Bytes> data;  // absent when the offset lies outside the table
};

// What the TrueType encoding rules read from the `cmap` table.
struct CmapTableSummary {
  std::size_t subtable_count = 0;
  bool has_microsoft_symbol = false;   // (3,0)
  bool has_microsoft_unicode = false;  // (3,1)
};

// The glyph id of `code` in one subtable (formats 0, 2, 4, 6, 10, 12, 13);
// glyph 0, format 14 and unknown formats map nothing.
std::optional<std::uint16_t> cmap_glyph_index(Bytes subtable, std::uint32_t code);

// A view of the tables of an sfnt font, built on demand.
class RawTrueType {
 public:
  // Nothing for data shorter than 12 bytes or whose version is not
  // 0x00010000, 'OTTO' or 'true'.
  static std::optional<RawTrueType> parse(Bytes data);

  // Present when `cmap` exists, is at least 4 bytes long and holds its
  // encoding records.
  const std::optional<Bytes>& cmap() const { return cmap_; }
  std::vector<CmapSubtable> cmap_subtables() const;
  std::optional<CmapTableSummary> cmap_summary() const;
  // The first subtable with this platform and encoding.
  std::optional<Bytes> subtable(std::uint16_t platform_id, std::uint16_t encoding_id) const;

  const std::optional<Bytes>& hmtx() const { return hmtx_; }
  std::optional<std::uint32_t> number_of_h_metrics() const { return number_of_h_metrics_; }
  std::optional<std::uint32_t> glyph_count() const { return glyph_count_; }
  std::optional<std::uint16_t> units_per_em() const { return units_per_em_; }

  // Advance width in font units.
  std::optional<std::uint16_t> glyph_hor_advance(std::uint32_t gid) const;
  // The glyph of a Unicode code point through the Unicode subtables
  // (platform 0, and platform 3 with an encoding other than Symbol), in
  // table order. Macintosh (1,0) tables are keyed by Mac Roman codes, not
  // Unicode, and are never asked here.
  std::optional<std::uint16_t> unicode_glyph_index(std::uint32_t code) const;

 private:
  std::optional<Bytes> cmap_;
  std::optional<Bytes> hmtx_;
  std::optional<std::uint32_t> number_of_h_metrics_;
  std::optional<std::uint32_t> glyph_count_;
  std::optional<std::uint16_t> units_per_em_;
};

// The font table reader accepts the data as an sfnt font.
bool is_sfnt_font(Bytes data);

}  // namespace vellox::font_programs
