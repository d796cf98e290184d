#pragma once
// Loading and normalising a document: the raw scan, the object reader, the
// catalog and page list, and the PdfDocument facts.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vellox_validation/document/catalog.hpp"
#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/limits.hpp"
#include "vellox_validation/model/inspection_context.hpp"
#include "vellox_validation/model/pdf_document.hpp"
#include "vellox_validation/document/page_tree.hpp"
#include "vellox_validation/reader/reader.hpp"
#include "vellox_validation/syntax/syntax.hpp"

namespace vellox {

struct ValidationPreparation {
  PdfDocument normalized;
  reader::Document document;
  syntax::RawScanIndex raw_scan;
  // The catalog, resolved once for every inspector that starts from it.
  std::optional<Catalog> catalog;
  // Absent when there is no catalog (or the document is encrypted).
  std::optional<std::vector<PageEntry>> pages;
  // The input bytes exactly as given; they outlive the preparation.
  std::span<const std::uint8_t> input;

  Result<std::pair<ValidationPreparation, syntax::SyntaxSummary>> with_syntax(const SafetyLimits& limits) &&;
  // The lazy mode's up-front content check: every page's content streams
  // decode within the limits.
  Result<void> check_content_limits(const SafetyLimits& limits) const;
};

namespace model {
Result<ValidationPreparation> prepare_for_validation(std::span<const std::uint8_t> bytes, const SafetyLimits& limits,
                                                     bool with_font_summary);
}  // namespace model

Result<ValidationPreparation> prepare_for_validation_with_font_summary(std::span<const std::uint8_t> bytes,
                                                                       const SafetyLimits& limits);
Result<ValidationPreparation> prepare_for_validation_without_font_summary(std::span<const std::uint8_t> bytes,
                                                                         const SafetyLimits& limits);

// The reference text of an object, as messages quote it and as the
// document-information rules compare it.
std::string object_comparison_text(const reader::Object& object);

}  // namespace vellox
