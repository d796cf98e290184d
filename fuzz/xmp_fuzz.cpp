// libFuzzer target: arbitrary bytes as the decoded data of a metadata
// stream. parse_xmp must return a record or an error message, nothing else.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vellox_validation/metadata/xmp.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = vellox::metadata::parse_xmp(std::span<const std::uint8_t>(data, size));
  if (parsed) {
    // Touch the collected values so that nothing is optimised away.
    volatile std::size_t total = parsed->pdfa_parts.size() + parsed->title_x_default.size() + parsed->creators.size();
    (void)total;
  } else {
    volatile std::size_t length = parsed.error().size();
    (void)length;
  }
  return 0;
}
