#pragma once
// Advance widths of CFF glyphs evaluated from their Type 2 charstrings
// (subroutines, hint operators and seac-style accents followed). FreeType
// does the evaluation; this is the one door to it.

#include <cstdint>
#include <memory>
#include <optional>

#include "vellox_validation/fonts/programs/bytes.hpp"

namespace vellox::font_programs {

class CffAdvanceReader {
 public:
  // Nothing when FreeType does not accept the data as a bare CFF font. The
  // data is not copied and must outlive the reader.
  static std::optional<CffAdvanceReader> open(Bytes cff);

  CffAdvanceReader(CffAdvanceReader&&) noexcept;
  CffAdvanceReader& operator=(CffAdvanceReader&&) noexcept;
  ~CffAdvanceReader();

  std::size_t glyph_count() const;
  // The advance width of a glyph in font units (nominalWidthX or
  // defaultWidthX applied).
  std::optional<double> advance(std::uint32_t gid) const;

 private:
  struct Impl;
  explicit CffAdvanceReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vellox::font_programs
