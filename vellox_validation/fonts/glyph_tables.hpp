#pragma once
// The glyph tables the glyph, width and subset checks read: the glyph
// names of a Type 1 program's own encoding, the widths of a CIDFont
// (/W and /DW, ISO 32000-1 9.7.4.3), its CID-to-glyph map (9.7.4.2) and the
// /CIDSet bit string of a CIDFont subset (9.8.1, Table 124), and the parsed
// programs the checks share within a run.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/object_id.hpp"
#include "vellox_validation/fonts/programs/bytes.hpp"
#include "vellox_validation/fonts/programs/cff.hpp"
#include "vellox_validation/fonts/programs/charstring_advances.hpp"
#include "vellox_validation/fonts/programs/type1.hpp"
#include "vellox_validation/reader/reader.hpp"

namespace vellox::font_embedding {

// The glyph a Type 1 program's built-in encoding gives a code: its own
// entry, else the StandardEncoding one when the program declares it.
std::optional<std::string_view> type1_program_glyph_name(const font_programs::Type1ProgramEncoding& encoding,
                                                         std::uint8_t code);

// A CIDFontType2 font's /CIDToGIDMap: Identity, a table of big-endian
// glyph ids indexed by CID, or nothing usable.
struct CidToGidMap {
  enum class Kind : std::uint8_t { Identity, Table, Unavailable };
  Kind kind = Kind::Unavailable;
  font_programs::Bytes table;  // Table: the stream's data, owned by the run's caches

  std::optional<std::uint16_t> glyph_for(std::uint16_t cid) const;
};

// The widths of a CIDFont. /W is read once into groups and indexed, so that
// a width is found without walking the array: the first group that covers
// a CID decides it, as when the array is read in order.
class CidWidths {
 public:
  // c [w1 w2 ...]: one width per CID from c (an entry that is no number has
  // no width).
  struct Singles {
    std::uint16_t first = 0;
    std::vector<std::optional<double>> widths;
  };
  // c_first c_last w: one width for the range (empty when last < first).
  struct Range {
    std::uint16_t first = 0;
    std::int64_t last = 0;
    double width = 0;
  };
  using Group = std::variant<Singles, Range>;

  std::optional<double> default_width;  // /DW when it is a number; no default of 1000 assumed
  std::vector<Group> groups;
  bool truncated = false;  // /W was malformed and reading stopped

  // Builds the index over `groups`; parse_cid_widths calls it.
  void index();
  // The covering group's width; with none, nothing when /W was cut short,
  // else /DW.
  std::optional<double> width_for(std::uint16_t cid) const;

 private:
  struct Span {
    std::uint32_t last = 0;
    std::size_t group = 0;
  };
  std::map<std::uint32_t, Span> spans_;  // first CID -> disjoint span
};

// /DW and /W of a CIDFont dictionary. Only resolution errors fail.
Result<CidWidths> parse_cid_widths(const reader::Document* document, std::uint64_t max_depth,
                                   const reader::Object& cid_font);

// Bit `cid` of a /CIDSet, counted from the high bit of its first byte.
bool cid_set_contains(font_programs::Bytes cid_set, std::uint16_t cid);

// A number of a PDF width entry, as the widths are compared: single
// precision.
std::optional<double> pdf_width(const reader::Object& value);

// A CFF font program as the checks read it: its glyph tables, and its
// advances evaluated from the charstrings (opened on first need).
struct CffProgram {
  font_programs::Bytes bytes;
  std::optional<font_programs::ParsedCffProgram> parsed;
  std::optional<font_programs::CffFont> font;

  // The advance of a glyph in 1/1000 text space units (FontMatrix applied).
  std::optional<double> type1_glyph_width(std::uint32_t gid) const;

 private:
  mutable std::optional<std::optional<font_programs::CffAdvanceReader>> advances_;
};

// The CIDFont subset under a Type 0 font with its decoded /CIDSet.
struct SubsetCidSet {
  reader::Object cid_font;
  std::string subtype;  // CIDFontType0 or CIDFontType2
  font_programs::Bytes bits;
};

// Parsed programs and CharProc widths, one per stream object and run.
struct GlyphProgramCache {
  std::map<PdfObjectId, std::shared_ptr<const font_programs::Type1Program>> type1;
  std::map<PdfObjectId, std::shared_ptr<const CffProgram>> cff;
  std::map<PdfObjectId, double> charproc_widths;
};

// The advance a Type 3 glyph procedure declares with d0 or d1 (ISO 32000-1
// 9.6.5, Table 113): its first operand when the third token is d0 or the
// seventh d1; 0 otherwise. Only the first seven tokens are read.
double type3_charproc_width(font_programs::Bytes content);

}  // namespace vellox::font_embedding
