#pragma once
// Tiny font programs for tests: sfnt fonts from their tables, `cmap`
// subtables, CFF font sets of one font, and encrypted Type 1 charstrings.

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vellox::test {

// Big-endian integers appended to `out`.
void u16(std::string& out, unsigned value);
void u32(std::string& out, std::uint32_t value);

// An sfnt font with the given tables (tag, data), in order.
std::string sfnt(const std::vector<std::pair<std::string, std::string>>& tables);
// A `cmap` table of (platform, encoding, subtable) records.
std::string cmap_table(const std::vector<std::tuple<int, int, std::string>>& subtables);
// Format 4: one segment [start, end] with a delta, plus the closing one.
std::string format_4(unsigned start, unsigned end, unsigned delta);

// A CFF INDEX of the elements, with four-byte offsets.
std::string index_of(const std::vector<std::string>& elements);
// A DICT integer operand in its five-byte form.
std::string dict_int(std::int32_t value);

struct CffParts {
  std::vector<std::string> charstrings;
  std::string private_dict;
  std::string top_extra;
  std::string fd_matrix;  // non-empty: a CID-keyed font with one font DICT holding it
  std::vector<std::string> strings;
  std::string charset;   // custom charset data (none: ISOAdobe)
  std::string encoding;  // custom encoding data (none: Standard)
};

// A CFF font set of one font, laid out header, Name, Top DICT, String and
// Global Subr INDEXes, CharStrings, Private DICT, then FDArray/FDSelect,
// charset and encoding.
std::string cff_font(const CffParts& parts);
std::string cff_font(const std::vector<std::string>& charstrings, const std::string& private_dict,
                     const std::string& top_extra, const std::string& fd_matrix = "");

// The eexec / charstring encryption of the Type 1 format.
std::string encrypt(const std::string& plain, std::uint16_t key);
// A charstring "0 width hsbw endchar" (width -107 to 1131), encrypted with
// lenIV 4.
std::string charstring(int width);

}  // namespace vellox::test
