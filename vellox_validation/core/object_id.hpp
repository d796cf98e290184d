#pragma once
// Identity of an indirect object: "12 0 R" names object 12, generation 0.

#include <compare>
#include <cstdint>
#include <string>

namespace vellox {

struct PdfObjectId {
  std::uint32_t object_number = 0;
  std::uint16_t generation = 0;

  friend constexpr auto operator<=>(const PdfObjectId&, const PdfObjectId&) = default;
};

// "12 0", the form messages use.
inline std::string to_string(PdfObjectId id) {
  return std::to_string(id.object_number) + ' ' + std::to_string(id.generation);
}

}  // namespace vellox
