// libFuzzer target: arbitrary bytes as an embedded CFF program (FontFile3
// /Type1C or /CIDFontType0C).
#include <cstddef>
#include <cstdint>
#include <span>

#include "vellox_validation/fonts/programs/cff.hpp"

// Runs the per-glyph queries only when parsing succeeds. The volatile total keeps their results
// from being optimised away.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellox::font_programs;
  const Bytes bytes(data, size);
  auto font = CffFont::parse(bytes);
  if (!font) return 0;
  volatile double total = 0;
  // Taking at most 8 glyphs bounds the work per input, whatever glyph count the input claims.
  const std::size_t glyphs = font->glyph_count() < 8 ? font->glyph_count() : 8;
  for (std::size_t gid = 0; gid < glyphs; ++gid) {
    // The width is read again from the raw bytes rather than through the parsed font.
    total = total + cff_cid_glyph_width(bytes, gid).value_or(0);
    total = total + static_cast<double>(font->font_dict_of(gid).value_or(0));
  }
  return 0;
}
