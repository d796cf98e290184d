// libFuzzer target: arbitrary bytes as an embedded Type 1 program
// (FontFile), plain or PFB.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vellox_validation/fonts/programs/type1.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellox::font_programs;
  const Bytes bytes(data, size);
  volatile bool accepted = is_type1_font(bytes);
  (void)accepted;
  Type1Program program = Type1Program::parse(bytes);
  volatile std::size_t total = program.char_names.size() + program.charstring_widths.size() +
                               program.encoding.names.size();
  (void)total;
  return 0;
}
