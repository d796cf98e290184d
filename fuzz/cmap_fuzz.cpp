// libFuzzer target: arbitrary bytes as an embedded CMap program. Parsing,
// inheritance through usecmap and decoding must end and stay in bounds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "vellox_validation/fonts/cmap.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellox::font_embedding;
  const std::string_view program(reinterpret_cast<const char*>(data), size);
  PredefinedCmapLibrary library;
  volatile std::size_t total = cmap_maximal_cid(program).cid;
  total = total + static_cast<std::size_t>(cmap_content_wmode(program).value_or(0));
  total = total + cmap_bytes_system_info(program).has_value() + cmap_is_identity_extension(program);
  if (auto parsed = parse_cmap_with_bases(program, library)) {
    const CmapDecoder decoder = CmapDecoder::parsed(std::make_shared<const ParsedCmap>(std::move(*parsed)));
    // The program's own bytes as shown text.
    const std::span<const std::uint8_t> shown(data, size < 64 ? size : 64);
    if (auto cids = decoder.decode(shown)) total = total + cids->size();
    if (auto codes = decoder.codes(shown)) total = total + codes->size();
  }
  return 0;
}
