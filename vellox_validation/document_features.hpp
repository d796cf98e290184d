#pragma once
// The structure tree, tables and catalog-level document features.

#include "vellox_validation/error.hpp"
#include "vellox_validation/model/model.hpp"

namespace vellox {

// The document-feature checks a profile needs, as a 16-bit set.
struct FeatureDemand {
  std::uint16_t bits = 0;

  static constexpr FeatureDemand for_profile(ValidationProfile profile) {
    std::uint16_t bits = 0;
    if (profile.is_pdfua()) bits |= 0x11 | 0x322;
    if (profile.requires_tagged_structure()) bits |= 0x0b;
    if (profile.is_pdfa_2_or_3()) bits |= 0x664;
    if (profile.is_pdfa_1()) bits |= 0x80;
    if (profile.is_pdfa_2()) bits |= 0x800;
    if (profile.is_pdfa_3()) bits |= 0x1000;
    return FeatureDemand{bits};
  }
  constexpr bool contains(std::uint16_t bit) const { return (bits & bit) != 0; }
  friend constexpr bool operator==(FeatureDemand, FeatureDemand) = default;
};

struct DocumentFeatureSummary {
  // The catalog has a /Lang entry.
  bool catalog_contains_lang = false;
};

namespace document_features {

Result<DocumentFeatureSummary> inspect(const InspectionContext& context, FeatureDemand demand);

}  // namespace document_features

}  // namespace vellox
