/*
 * Opens an in-memory CFF font with FreeType and reports its glyph count and unscaled advance
 * widths. open builds an Impl that holds its own FreeType library and face, and wraps it in a
 * reader only after FreeType reports the face as a bare CFF font. On every early return the Impl
 * destructor releases whatever was already created.
 */
#include "vellox_validation/fonts/programs/charstring_advances.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_FONT_FORMATS_H

#include <string_view>

namespace vellox::font_programs {

struct CffAdvanceReader::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;

  ~Impl() {
    // The face is released before the library that owns it.
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

CffAdvanceReader::CffAdvanceReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CffAdvanceReader::CffAdvanceReader(CffAdvanceReader&&) noexcept = default;
CffAdvanceReader& CffAdvanceReader::operator=(CffAdvanceReader&&) noexcept = default;
CffAdvanceReader::~CffAdvanceReader() = default;

std::optional<CffAdvanceReader> CffAdvanceReader::open(Bytes cff) {
  auto impl = std::make_unique<Impl>();
  // Each reader gets its own library instance, so readers share no FreeType state.
  if (FT_Init_FreeType(&impl->library) != 0) return std::nullopt;
  if (cff.empty() || FT_New_Memory_Face(impl->library, cff.data(), static_cast<FT_Long>(cff.size()), 0,
                                        &impl->face) != 0) {
    return std::nullopt;
  }
  // Only a bare CFF font is wanted here: not an sfnt or Type 1 program that
  // FreeType would also open.
  const char* format = FT_Get_Font_Format(impl->face);
  if (format == nullptr || std::string_view(format) != "CFF" || FT_IS_SFNT(impl->face)) return std::nullopt;
  return CffAdvanceReader(std::move(impl));
}

std::size_t CffAdvanceReader::glyph_count() const { return static_cast<std::size_t>(impl_->face->num_glyphs); }

std::optional<double> CffAdvanceReader::advance(std::uint32_t gid) const {
  // Ids past the face's glyph count are refused before FreeType is asked.
  if (gid >= glyph_count()) return std::nullopt;
  FT_Fixed value = 0;
  // With FT_LOAD_NO_SCALE the advance comes back in font units rather than a scaled fixed-point
  // value, so it is converted as is.
  if (FT_Get_Advance(impl_->face, gid, FT_LOAD_NO_SCALE, &value) != 0) return std::nullopt;
  return static_cast<double>(value);
}

}  // namespace vellox::font_programs
