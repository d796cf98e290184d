#pragma once
// Compact Font Format programs (Adobe Technical Note #5176): INDEXes, DICTs
// (real operands included), the Top and Private DICTs, FDArray/FDSelect of
// CID-keyed fonts, and the advance widths written in Type 2 charstrings
// (Technical Note #5177). Bytes in, facts out.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vellox_validation/fonts/programs/bytes.hpp"

namespace vellox::font_programs {

// An INDEX: its elements and the offset just past it.
struct CffIndex {
  std::vector<Bytes> elements;
  std::size_t end = 0;
};
std::optional<CffIndex> cff_index(Bytes data, std::size_t offset);

// A DICT: operator (12 x as 1200 + x) -> operands.
using CffDict = std::map<int, std::vector<double>>;
CffDict cff_dict(Bytes data);

// The structures of a CFF font set's first font.
struct CffFont {
  Bytes data;
  CffDict top;
  CffIndex strings;
  CffIndex charstrings;
  bool cid_keyed = false;           // the Top DICT has ROS
  std::vector<CffDict> font_dicts;  // FDArray, CID-keyed fonts only
  std::optional<std::size_t> fd_select;  // offset of FDSelect

  static std::optional<CffFont> parse(Bytes data);
  std::size_t glyph_count() const { return charstrings.elements.size(); }
  // The FDArray index of a glyph (0 for a font without FDSelect).
  std::optional<std::size_t> font_dict_of(std::size_t gid) const;
  // The Private DICT of the Top DICT or of a font DICT.
  std::optional<CffDict> private_dict(const CffDict& dict) const;
};

// The font table reader accepts the data as a CFF font: a version 1 header,
// readable Name, Top DICT, String and Global Subr INDEXes, and a readable
// non-empty CharStrings INDEX.
bool is_cff_font(Bytes data);

// The advance written at the start of a Type 2 charstring: the first
// operand when the operand count exceeds what the first operator takes; no
// operand when the charstring carries no width (defaultWidthX applies).
// `has_operator` is false for a charstring cut inside an operand or holding
// no operator at all.
struct CharstringWidth {
  bool has_operator = false;
  std::optional<double> width_operand;
};
CharstringWidth cff_charstring_width(Bytes charstring);

// The width of a glyph of a CID-keyed (or any) CFF font in 1/1000 text
// space units: nominalWidthX + the charstring's width, or defaultWidthX,
// scaled by the Top DICT FontMatrix times the font DICT's FontMatrix.
std::optional<double> cff_cid_glyph_width(Bytes data, std::size_t gid);
std::optional<double> cff_cid_glyph_width(const CffFont& font, std::size_t gid);

// The glyph tables of a CFF font: charset names (name-keyed fonts) or CIDs
// (CID-keyed fonts), and the glyph each single-byte code selects through the
// font's encoding.
struct ParsedCffProgram {
  std::vector<std::optional<std::string>> glyph_names;  // by glyph id
  std::unordered_map<std::string, std::uint16_t> glyph_by_name;
  std::array<std::optional<std::uint16_t>, 256> glyph_by_byte{};
  std::unordered_map<std::uint16_t, std::uint16_t> glyph_by_cid;

  // Nothing when the data is no CFF font or has more than 65,536 glyphs.
  static std::optional<ParsedCffProgram> parse(Bytes data);
};

// String ids 0 to 390 name the standard strings.
const std::array<std::string_view, 391>& cff_standard_strings();
// The Standard encoding: code -> string id (0 for an unused code).
const std::array<std::uint16_t, 256>& cff_standard_encoding();

}  // namespace vellox::font_programs
