#pragma once
// Type 1 font programs (Adobe Type 1 Font Format): PFB segments, the eexec
// section, the CharStrings dictionary (glyph names and hsbw/sbw widths) and
// the built-in encoding. Bytes in, facts out.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vellox_validation/fonts/programs/bytes.hpp"

namespace vellox::font_programs {

// The font program (FontFile) looks like a Type 1 font: "%!PS-AdobeFont"
// with "eexec", or PFB segments 0x80 0x01 ... 0x80 0x02.
bool is_type1_font(Bytes data);

// The concatenated data of PFB segments, or the data as it is.
std::vector<std::uint8_t> type1_pfb_payload(Bytes data);
// The encrypted bytes after "eexec": hexadecimal when the first four
// non-blank characters are hexadecimal digits, binary otherwise.
std::vector<std::uint8_t> type1_eexec_ciphertext(Bytes after_eexec);
std::vector<std::uint8_t> type1_decrypt(Bytes cipher, std::uint16_t key, std::size_t skip);
std::optional<std::int64_t> parse_ascii_integer(std::string_view text);

struct Type1ProgramEncoding {
  std::map<std::uint8_t, std::string> names;
  bool standard_base = false;
  friend bool operator==(const Type1ProgramEncoding&, const Type1ProgramEncoding&) = default;
};

// What a Type 1 program says about its glyphs.
struct Type1Program {
  std::set<std::string> char_names;
  std::map<std::string, double> charstring_widths;
  Type1ProgramEncoding encoding;
  bool has_charstrings = false;

  static Type1Program parse(Bytes data);
};

}  // namespace vellox::font_programs
