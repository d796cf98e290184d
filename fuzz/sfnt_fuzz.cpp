// libFuzzer target: arbitrary bytes as an embedded TrueType/OpenType
// program. Every view and lookup must answer without reading past the data.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vellox_validation/fonts/programs/sfnt.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellox::font_programs;
  const Bytes bytes(data, size);
  volatile bool accepted = is_sfnt_font(bytes);
  (void)accepted;
  auto view = RawTrueType::parse(bytes);
  if (!view) return 0;
  volatile std::size_t total = 0;
  if (auto summary = view->cmap_summary()) total = total + summary->subtable_count;
  for (const CmapSubtable& subtable : view->cmap_subtables()) {
    if (!subtable.data) continue;
    for (std::uint32_t code : {0x20u, 0x41u, 0xFFu, 0x4E00u, 0xF041u, 0x1F600u}) {
      total = total + cmap_glyph_index(*subtable.data, code).value_or(0);
    }
  }
  for (std::uint32_t gid = 0; gid < 4; ++gid) total = total + view->glyph_hor_advance(gid).value_or(0);
  total = total + view->unicode_glyph_index(0x41).value_or(0);
  return 0;
}
