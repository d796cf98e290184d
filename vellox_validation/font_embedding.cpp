/*
 * Entry point of the font-embedding inspection, taking the inspection context, the
 * executed-content summary and how much font detail is needed.
 */
#include "vellox_validation/font_embedding.hpp"

namespace vellox::font_embedding {

Result<FontEmbeddingSummary> inspect(const InspectionContext& context, const ContentExecutionSummary& content,
                                     InspectionNeed font_details) {
  (void)context;
  (void)content;
  (void)font_details;
  return FontEmbeddingSummary{};
}

}  // namespace vellox::font_embedding
