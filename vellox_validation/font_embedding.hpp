#pragma once
// Fonts: the font scan, font dictionaries and embedded programs.

#include "vellox_validation/content_support.hpp"
#include "vellox_validation/error.hpp"
#include "vellox_validation/model/model.hpp"

namespace vellox {

struct FontEmbeddingSummary {};

namespace font_embedding {

Result<FontEmbeddingSummary> inspect(const InspectionContext& context, const ContentExecutionSummary& content,
                                     InspectionNeed font_details);

}  // namespace font_embedding

}  // namespace vellox
